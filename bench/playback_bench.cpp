// Playback benchmark: CPU time (user + system) and peak resident memory of
// playing the test disc for a while in the whole program window (MainForm
// with its 10 ms movie timer), through VlcPlayer with only its stage shown,
// and with plain libVLC decoding into memory callbacks that do nothing (the
// floor); offscreen platform. Each case runs in a child process of its own,
// so the peak memory is per case. cvlc plays the same disc in the same run
// to its dummy outputs (as nobody when run as root: the disc must be
// readable to it); every process is also measured whole by wait4, its
// start included, and CPU is compared per second of wall time (cvlc may end
// its run time early).
//
//   playback_bench [seconds] [disc.iso]               all cases and the ratios
//   playback_bench program|player|floor seconds disc  one case (what the parent runs)
#include "benchfigures.h"
#include "childrun.h"

#include "app/mainform.h"
#include "disc/discaddress.h"
#include "playback/vlcplayer.h"
#include "system/memory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <vlc/vlc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using framelift::figures::CpuSeconds;
using framelift::figures::Percentile;

namespace {

const char* const kVlcArgs[] = {"--quiet", "--no-video-title-show", "--no-xlib", "--avcodec-hw=none", "--aout=adummy"};


void Report(const char* name, double cpu, double wall, unsigned long long frames)
{
    std::printf("%s cpu_s=%.3f wall_s=%.3f cpu_pct=%.1f peak_rss_mb=%.1f frames=%llu\n", name, cpu, wall,
                100.0 * cpu / wall, bench::PeakRssMb(), frames);
}

int RunPlayer(int argc, char** argv, int seconds, const char* disc)
{
    framelift::KeepPicturesOutOfTheHeap(); // as the program does at start
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    framelift::VlcPlayer player({QStringLiteral("--aout=adummy")});
    QWidget* stage = player.stageWidget();
    stage->resize(768, 576);
    stage->show();
    player.AddMediaItem(QStringLiteral("dvd://") + QString::fromLocal8Bit(disc), {}, 2, 0);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    player.StartPlayback();
    // The program's movie timer polls the player every 10 ms; do the same.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { (void)player.PlayPosition(); (void)player.IsPlaying(); (void)player.ElapsedSeconds(); });
    poll.start(10);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Report("player", CpuSeconds() - cpu0, wall, player.framesDisplayed());
    return player.MediaFailed() ? 1 : 0;
}

// The floor: libVLC decoding into one buffer, nothing painted.
std::vector<unsigned char> floorBuffer;
std::atomic<unsigned long long> floorFrames{0};

int RunFloor(int seconds, const char* disc)
{
    libvlc_instance_t* vlc = libvlc_new(int(std::size(kVlcArgs)), kVlcArgs);
    libvlc_media_player_t* mp = libvlc_media_player_new(vlc);
    const QByteArray mrl = framelift::DiscMrl(QString::fromLocal8Bit(disc)).toUtf8();
    libvlc_media_t* media = libvlc_media_new_location(vlc, mrl.constData());
    libvlc_media_player_set_media(mp, media);
    libvlc_video_set_format_callbacks(
        mp,
        [](void**, char* chroma, unsigned* w, unsigned* h, unsigned* pitches, unsigned* lines) -> unsigned {
            std::memcpy(chroma, "RV32", 4);
            pitches[0] = *w * 4;
            lines[0] = (*h + 15) / 16 * 16;
            floorBuffer.assign(size_t(pitches[0]) * lines[0], 0);
            return 1;
        },
        nullptr);
    libvlc_video_set_callbacks(
        mp, [](void*, void** planes) -> void* { planes[0] = floorBuffer.data(); return nullptr; }, nullptr,
        [](void*, void*) { ++floorFrames; }, nullptr);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    libvlc_media_player_play(mp);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    Report("floor", cpu, wall, floorFrames.load());
    libvlc_media_player_stop(mp);
    libvlc_media_release(media);
    libvlc_media_player_release(mp);
    libvlc_release(vlc);
    return 0;
}

int RunProgram(int argc, char** argv, int seconds, const char* disc)
{
    framelift::KeepPicturesOutOfTheHeap(); // as the program does at start
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    framelift::Settings settings;
    settings.Paths = framelift::ProgramPaths::Portable(folder.path());
    auto player = std::make_unique<framelift::VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")});
    framelift::VlcPlayer* vlc = player.get();
    framelift::MainForm form(settings, std::move(player));
    form.Load();
    form.show();
    // From the click on the drive, as the other cases count from their start.
    bench::NoWaitUi noWaits;
    framelift::setUi(&noWaits);
    const double cpu0 = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    form.transport().OpenMedia(framelift::ResolveDisc(QString::fromLocal8Bit(disc)), QStringLiteral("MOVIE"));
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report("program", CpuSeconds() - cpu0, wall, vlc->framesDisplayed());
    framelift::setUi(nullptr);
    return vlc->MediaFailed() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "program") == 0)
        return RunProgram(argc, argv, std::atoi(argv[2]), argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "player") == 0)
        return RunPlayer(argc, argv, std::atoi(argv[2]), argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "floor") == 0)
        return RunFloor(std::atoi(argv[2]), argv[3]);

    const int seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string disc = argc >= 3 ? argv[2] : FRAMELIFT_FIXTURE_DIR "/movie.iso";
    std::printf("playing %s for %d s in each case\n", disc.c_str(), seconds);
    const std::string secs = std::to_string(seconds);
    const auto child = [&](const char* which) { return bench::Run({argv[0], which, secs, disc}, true); };
    const bench::Usage floor = child("floor");
    const bench::Usage player = child("player");
    const bench::Usage program = child("program");
    const bench::Usage cvlc = bench::Run(bench::AsUser({"cvlc", "-I", "dummy", "--quiet", "--aout=adummy",
                                                        "--vout=vdummy", "--run-time=" + secs, "--play-and-exit",
                                                        "dvd://" + disc}));
    std::fputs(floor.out.c_str(), stdout);
    std::fputs(player.out.c_str(), stdout);
    std::fputs(program.out.c_str(), stdout);
    const double cpuFloor = bench::Field(floor.out, "cpu_s="), rssFloor = bench::Field(floor.out, "peak_rss_mb=");
    if (cpuFloor <= 0 || rssFloor <= 0) {
        std::printf("the floor failed to report\n");
        return 1;
    }
    for (const auto& [name, u] : {std::pair{"player", player}, std::pair{"program", program}}) {
        const double cpu = bench::Field(u.out, "cpu_s="), rss = bench::Field(u.out, "peak_rss_mb=");
        if (cpu > 0 && rss > 0)
            std::printf("ratio %s/floor: cpu %.2f, peak rss %.2f\n", name, cpu / cpuFloor, rss / rssFloor);
        else
            std::printf("%s failed to report\n", name);
    }
    // Whole processes, per second of wall time, against cvlc's.
    std::printf("whole processes (wait4), CPU per second of wall time:\n");
    const bool cvlcPlayed = cvlc.status == 0 && cvlc.wall >= 0.7 * seconds;
    for (const auto& [name, u] : {std::pair{"floor", floor}, std::pair{"player", player}, std::pair{"program", program},
                                  std::pair{"cvlc", cvlc}}) {
        const double perSecond = u.wall > 0 ? u.cpu() / u.wall : 0;
        std::printf("  %-8s exit %d wall %6.2f s cpu %5.2f s (%.1f %% of a core) peak rss %6.1f MB", name, u.status,
                    u.wall, u.cpu(), 100 * perSecond, u.peakRssMb);
        if (cvlcPlayed && u.status == 0 && std::string(name) != "cvlc")
            std::printf("  / cvlc: %.2fx", perSecond / (cvlc.cpu() / cvlc.wall));
        std::printf("\n");
    }
    if (!cvlcPlayed)
        std::printf("  cvlc did not play (exit %d after %.2f s): no ratio\n", cvlc.status, cvlc.wall);
    return 0;
}
