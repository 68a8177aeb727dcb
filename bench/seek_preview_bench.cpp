// The seek preview while the test disc plays in the whole window
// (offscreen): the time from the pointer stopping over the progress bar to
// the preview of that point painted (target <= 60 ms), and the CPU (user +
// system) of playing with and without a pointer moving over the bar (target:
// hovering costs at most 5 % CPU, as a share of one core), with cvlc playing the same
// disc for as long in the same run as the reference (cvlc decodes to its
// dummy output; its RV32 chroma fails to build a converter there). Each case runs in a child of its own.
//
// The pointer goes as a hand does: it moves across the bar for 400 ms (an
// event every 16 ms), rests 600 ms, and again.
//
//   seek_preview_bench [seconds] [disc.iso]    everything (seconds: 12)
//   seek_preview_bench plain|hover seconds disc   one case (what the parent runs)
#include "benchfigures.h"
#include "childrun.h"

#include "app/mainform.h"
#include "app/seekpreview.h"
#include "disc/discsource.h"
#include "playback/vlcplayer.h"
#include "system/memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using framelift::figures::CpuSeconds;
using framelift::figures::Percentile;

namespace {

constexpr int kMoveMs = 16, kMovingMs = 400, kRestMs = 600;



void Move(QProgressBar* bar, int x)
{
    const QPointF at(x, bar->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
}

int RunWindow(int argc, char** argv, bool hover, int seconds, const char* disc)
{
    framelift::KeepPicturesOutOfTheHeap(); // as the program does at start
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::NoWaitUi noWaits;
    framelift::setUi(&noWaits);
    QTemporaryDir folder;
    framelift::Settings settings;
    settings.Paths = framelift::ProgramPaths::Portable(folder.path());
    auto owned = std::make_unique<framelift::VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")});
    framelift::VlcPlayer* player = owned.get();
    auto form = std::make_unique<framelift::MainForm>(settings, std::move(owned));
    form->Load();
    form->show();
    form->transport().OpenMedia(framelift::ResolveDisc(QString::fromLocal8Bit(disc)), QStringLiteral("MOVIE"));
    QElapsedTimer wait;
    wait.start();
    while (!(player->IsPlaying() && player->ElapsedSeconds() >= 1) && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!player->IsPlaying()) {
        std::printf("%s failed: the disc does not play\n", hover ? "hover" : "plain");
        return 1;
    }

    QProgressBar* bar = form->movieProgress;
    framelift::SeekPreview* preview = form->seekPreview;
    std::vector<double> latencies;
    int missed = 0;
    QElapsedTimer phase, sinceStop;
    bool resting = false, waiting = false;
    int x = bar->width() / 5, step = 13;
    QObject::connect(preview, &framelift::SeekPreview::shown, preview, [&] {
        if (!waiting)
            return;
        preview->repaint(); // counted up to the picture painted
        latencies.push_back(double(sinceStop.nsecsElapsed()) / 1e6);
        waiting = false;
    });
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (resting) {
            if (phase.elapsed() < kRestMs)
                return;
            if (waiting)
                ++missed; // no preview of the point in the whole rest
            waiting = false;
            resting = false;
            phase.restart();
        }
        x += step;
        if (x <= 0 || x >= bar->width() - 1) {
            step = -step;
            x = std::clamp(x, 0, bar->width() - 1);
        }
        Move(bar, x);
        if (phase.elapsed() >= kMovingMs) {
            resting = true;
            waiting = true;
            sinceStop.start();
            phase.restart();
        }
    });

    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (hover) {
        phase.start();
        hand.start(kMoveMs);
    }
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    hand.stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("%s cpu_s=%.3f wall_s=%.3f cpu_pct=%.1f frames=%llu stops=%zu missed=%d median_ms=%.1f p95_ms=%.1f "
                "max_ms=%.1f\n",
                hover ? "hover" : "plain", cpu, wall, 100.0 * cpu / wall, player->framesDisplayed(),
                latencies.size() + size_t(missed), missed, Percentile(latencies, 0.5), Percentile(latencies, 0.95),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    std::fflush(stdout);
    form.reset();
    framelift::setUi(nullptr);
    return 0;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && (std::strcmp(argv[1], "plain") == 0 || std::strcmp(argv[1], "hover") == 0))
        return RunWindow(argc, argv, std::strcmp(argv[1], "hover") == 0, std::atoi(argv[2]), argv[3]);

    // The test disc's title lasts 20 s; the window starts measuring a second in.
    const int seconds = argc >= 2 ? std::clamp(std::atoi(argv[1]), 1, 17) : 12;
    // Absolute, so "dvd://" never reads a folder of it as a host name.
    const std::string disc = QFileInfo(QString::fromLocal8Bit(argc >= 3 ? argv[2] : FRAMELIFT_FIXTURE_DIR "/movie.iso"))
                                 .absoluteFilePath()
                                 .toStdString();
    const std::string secs = std::to_string(seconds);
    std::printf("playing %s for %d s in each case\n", disc.c_str(), seconds);
    const bench::Usage cvlc = bench::Run(bench::AsUser({"cvlc", "-I", "dummy", "--quiet", "--aout=adummy",
                                                         "--vout=vdummy", "--run-time=" + secs,
                                                         "--play-and-exit", "dvd://" + disc}));
    const bench::Usage plainRun = bench::Run({argv[0], "plain", secs, disc}, true);
    const bench::Usage hoverRun = bench::Run({argv[0], "hover", secs, disc}, true);
    std::fputs(plainRun.out.c_str(), stdout);
    std::fputs(hoverRun.out.c_str(), stdout);
    const std::string& plain = plainRun.out;
    const std::string& hover = hoverRun.out;
    const double plainCpu = bench::Field(plain, "cpu_s="), hoverCpu = bench::Field(hover, "cpu_s=");
    const double plainWall = bench::Field(plain, "wall_s="), hoverWall = bench::Field(hover, "wall_s=");
    if (plainCpu <= 0 || hoverCpu <= 0 || plainWall <= 0 || hoverWall <= 0) {
        std::printf("a case failed to report\n");
        return 1;
    }
    std::printf("  cvlc                        exit %d  cpu %6.2f s over %6.2f s  (%.1f %% of a core)\n", cvlc.status,
                cvlc.cpu(), cvlc.wall, cvlc.wall > 0 ? 100.0 * cvlc.cpu() / cvlc.wall : 0.0);
    std::printf("  framelift, pointer away     cpu %6.2f s over %6.2f s  (%.1f %% of a core)\n", plainCpu, plainWall,
                100.0 * plainCpu / plainWall);
    std::printf("  framelift, pointer hovering cpu %6.2f s over %6.2f s  (%.1f %% of a core)\n", hoverCpu, hoverWall,
                100.0 * hoverCpu / hoverWall);
    const double plainRate = plainCpu / plainWall, hoverRate = hoverCpu / hoverWall;
    const double extra = 100.0 * (hoverRate - plainRate) / plainRate;
    // As top shows it: the share of one core hovering adds to playing.
    std::printf("  hovering costs %+.1f %% CPU (of a core; target <= 5 %%: %s), %+.1f %% of playing's own CPU\n",
                100.0 * (hoverRate - plainRate), Verdict(100.0 * (hoverRate - plainRate) <= 5.0), extra);
    if (cvlc.status != 0 || cvlc.wall < 0.7 * seconds)
        std::printf("  cvlc did not play (exit %d after %.2f s): no ratio\n", cvlc.status, cvlc.wall);
    else
        std::printf("  CPU while hovering / cvlc playing: %.2fx\n", hoverRate / (cvlc.cpu() / cvlc.wall));
    const double p95 = bench::Field(hover, "p95_ms=");
    std::printf("  preview from the pointer stopping: %d stops, %d without a preview, median %.1f ms, p95 %.1f ms, max "
                "%.1f ms (target <= 60 ms: %s)\n",
                int(bench::Field(hover, "stops=")), int(bench::Field(hover, "missed=")),
                bench::Field(hover, "median_ms="), p95, bench::Field(hover, "max_ms="),
                Verdict(bench::Field(hover, "stops=") > 0 && bench::Field(hover, "missed=") == 0 && p95 <= 60.0));
    return 0;
}
