// Continuous capture on the test disc, as the user runs it: the program
// window (MainForm with VlcPlayer) plays the disc and continuous capture is
// switched on for a while, once writing PNG and once JPG. Figures: images
// written per second, the share of movie-timer ticks served with an image,
// the longest gap between two ticks, peak memory. The reference is libVLC's
// own snapshot call (libvlc_video_take_snapshot) on the same disc, called
// back to back for the same time. Each case runs in a child process.
//
//   continuous_bench [seconds] [disc.iso]            all cases and the ratios
//   continuous_bench png|jpg|vlc seconds disc        one case (what the parent runs)
#include "benchwindow.h"
#include "childrun.h"
#include "waitfor.h"

#include "app/mainform.h"
#include "disc/discaddress.h"
#include "playback/vlcplayer.h"
#include "system/ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

int RunProgram(int argc, char** argv, bool jpeg, int seconds, const char* disc)
{
    // The platform is set before QApplication is built, so the window runs with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchWindow window;
    framelift::Settings& settings = window.settings;
    framelift::VlcPlayer* player = window.player;
    framelift::MainForm& form = *window.form;
    settings.SnapshotPath = window.folder.path();
    settings.ImageFormat = jpeg ? framelift::ImageFormat::Jpeg : framelift::ImageFormat::Png;
    form.transport().BuildSnapshotOptions();
    form.show();
    form.transport().OpenMedia(framelift::ResolveDisc(QString::fromLocal8Bit(disc)), QStringLiteral("MOVIE"));
    // Capture starts only once the disc plays and has at least one second behind it; after 20 s of
    // waiting this case prints one line and returns 1.
    if (!framelift::test::WaitFor([&] { return player->IsPlaying() && player->ElapsedSeconds() >= 1; }, 20000)) {
        std::printf("%s the disc did not play\n", jpeg ? "jpg" : "png");
        return 1;
    }

    // The lambda counts ticks only while continuous capture is on. The first tick just starts the
    // gap clock, and each later tick records the gap since the one before. With ticks at 0, 10 and
    // 35 ms, the longest gap is 25 ms and one gap is over 20 ms.
    int ticks = 0;
    int gapsOver20 = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QObject::connect(form.movieTimer, &QTimer::timeout, [&] {
        if (!form.transport().ContinuousOn())
            return;
        if (ticks > 0) {
            longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
            // The comparison adds 0 or 1, and 20'000'000 ns is 20 ms.
            gapsOver20 += sinceTick.nsecsElapsed() > 20'000'000;
        }
        sinceTick.start();
        ++ticks;
    });
    // The first click switches continuous capture on and the second one switches it off. The wall
    // time spans the stretch between the two clicks.
    form.continuousSnapshotsButton->click();
    QElapsedTimer clock;
    clock.start();
    // The timeout is one second longer than the wait itself, so the clock condition is what ends
    // the wait.
    framelift::test::WaitFor([&] { return clock.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    form.continuousSnapshotsButton->click();
    const double wall = clock.nsecsElapsed() / 1e9;
    // Images still queued after capture stops are allowed up to 60 s to finish. The count is read
    // here, before the 100 timed captures below, so images_per_s covers only the continuous
    // stretch.
    player->imageWriter().waitForDone(60000);
    const auto written = player->imageWriter().written();
    // What one capture costs the window's thread: the folder test, the frame
    // with its estimate, the typed request and the submit.
    double captureUsMax = 0, captureUsSum = 0;
    // This times 100 single Capture calls on the window's thread, with 10 ms pumped between them.
    // The slowest call and the mean are kept.
    const int calls = 100;
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer call;
        call.start();
        form.transport().Capture();
        const double us = call.nsecsElapsed() / 1e3;
        captureUsMax = std::max(captureUsMax, us);
        captureUsSum += us;
        framelift::test::Pump(10);
    }
    // The timed captures are waited for as well, so the dropped and failed counts include them.
    player->imageWriter().waitForDone(60000);
    // Two worked figures: 400 images in 8.0 s prints images_per_s=50.0, and 400 images over 500
    // ticks prints ticks_served_pct=80.0. With no ticks the share is 0. The parent reads these
    // key=value fields back.
    std::printf("%s images=%llu dropped=%llu failed=%llu ticks=%d images_per_s=%.1f ticks_served_pct=%.1f "
                "longest_tick_gap_ms=%.1f gaps_over_20ms=%d peak_rss_mb=%.1f capture_call_us_avg=%.0f "
                "capture_call_us_max=%.0f\n",
                jpeg ? "jpg" : "png", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(player->imageWriter().dropped()),
                static_cast<unsigned long long>(player->imageWriter().failed()), ticks, written / wall,
                ticks > 0 ? 100.0 * double(written) / ticks : 0.0, longestGap / 1e6, gapsOver20, bench::PeakRssMb(),
                captureUsSum / calls, captureUsMax);
    return 0;
}

// libVLC's own snapshot call, back to back, on the same disc.
std::vector<unsigned char> frameBuffer;

// This is the reference case. libVLC plays the disc into memory with software decoding and dummy
// audio, then libvlc_video_take_snapshot is called back to back for the same number of seconds.
int RunVlc(int seconds, const char* disc)
{
    const char* args[] = {"--quiet", "--no-video-title-show", "--no-xlib", "--avcodec-hw=none", "--aout=adummy",
                          "--no-snapshot-preview"};
    libvlc_instance_t* vlc = libvlc_new(int(std::size(args)), args);
    libvlc_media_t* media = libvlc_media_new_location(vlc, framelift::DiscMrl(QString::fromLocal8Bit(disc)).toUtf8().constData());
    libvlc_media_player_t* mp = libvlc_media_player_new_from_media(media);
    // The format callback asks for RV32 in one plane at 4 bytes a pixel. A 720x576 picture gives a
    // pitch of 2880 and a 1,658,880-byte buffer. The return value of 1 is the number of picture
    // buffers.
    libvlc_video_set_format_callbacks(
        mp,
        [](void**, char* chroma, unsigned* width, unsigned* height, unsigned* pitches, unsigned* lines) -> unsigned {
            std::memcpy(chroma, "RV32", 4);
            pitches[0] = *width * 4;
            lines[0] = *height;
            frameBuffer.assign(size_t(pitches[0]) * lines[0], 0);
            return 1;
        },
        nullptr);
    // The lock callback hands the same buffer out for every picture. No unlock or display callback
    // is set.
    libvlc_video_set_callbacks(
        mp, [](void*, void** planes) -> void* { planes[0] = frameBuffer.data(); return nullptr; }, nullptr, nullptr,
        nullptr);
    libvlc_media_player_play(mp);
    QElapsedTimer clock;
    clock.start();
    // This waits up to 20 s for the play time to reach 1000 ms, as the program case does.
    while (libvlc_media_player_get_time(mp) < 1000 && clock.elapsed() < 20000)
        QThread::msleep(20);

    QTemporaryDir folder;
    int taken = 0, refused = 0;
    clock.restart();
    while (clock.elapsed() < seconds * 1000) {
        // Each call gets a new name, numbered by taken + refused, so no snapshot overwrites
        // another. A nonzero return counts as refused.
        const std::string path = folder.filePath(QStringLiteral("shot%1.png").arg(taken + refused)).toStdString();
        if (libvlc_video_take_snapshot(mp, 0, path.c_str(), 768, 576) == 0)
            ++taken;
        else
            ++refused;
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    // The figure counts the files actually in the folder, not the accepted calls.
    const auto files = QDir(folder.path()).entryList(QDir::Files).size();
    std::printf("vlc images=%lld calls_refused=%d images_per_s=%.1f peak_rss_mb=%.1f\n", qlonglong(files), refused,
                files / wall, bench::PeakRssMb());
    // Objects are released in the reverse order of their creation.
    libvlc_media_player_stop(mp);
    libvlc_media_player_release(mp);
    libvlc_media_release(media);
    libvlc_release(vlc);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With png, jpg or vlc followed by seconds and a disc, that one case runs in this process;
    // this is how the parent starts each child.
    if (argc >= 4 && (std::strcmp(argv[1], "png") == 0 || std::strcmp(argv[1], "jpg") == 0))
        return RunProgram(argc, argv, std::strcmp(argv[1], "jpg") == 0, std::atoi(argv[2]), argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "vlc") == 0)
        return RunVlc(std::atoi(argv[2]), argv[3]);

    // A non-number gives 0 from atoi and is raised to 1; with no argument the run lasts 8 s.
    const int seconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 8;
    const std::string disc = argc >= 3 ? argv[2] : FRAMELIFT_FIXTURE_DIR "/movie.iso";
    std::printf("continuous capture on %s for %d s in each case\n", disc.c_str(), seconds);
    // Each case runs in a child of its own, started with argv[0], and its printed line comes back
    // as a string.
    const std::string png = bench::RunChild(argv[0], "png", seconds, disc.c_str());
    const std::string jpg = bench::RunChild(argv[0], "jpg", seconds, disc.c_str());
    const std::string vlc = bench::RunChild(argv[0], "vlc", seconds, disc.c_str());
    std::fputs(png.c_str(), stdout);
    std::fputs(jpg.c_str(), stdout);
    std::fputs(vlc.c_str(), stdout);
    // The rate is set against libVLC's rate, so png at 30.0 against vlc at 12.0 prints 2.50. A
    // reference of 0 prints 0.
    const double reference = bench::Field(vlc, "images_per_s=");
    for (const auto& [name, line] : {std::pair{"png", png}, std::pair{"jpg", jpg}}) {
        const double rate = bench::Field(line, "images_per_s=");
        std::printf("%s: %.1f%% of ticks served, longest tick gap %.1f ms, %.2f times libVLC's own snapshot rate, "
                    "one capture costs the window %.0f us (at most %.0f us)\n",
                    name, bench::Field(line, "ticks_served_pct="), bench::Field(line, "longest_tick_gap_ms="),
                    reference > 0 ? rate / reference : 0.0, bench::Field(line, "capture_call_us_avg="),
                    bench::Field(line, "capture_call_us_max="));
    }
    return 0;
}
