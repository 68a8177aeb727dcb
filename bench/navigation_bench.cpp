// Navigation benchmark on the 20 s PAL test disc (movie.iso), through the
// whole program window with the real player (offscreen platform): the time
// from a key (or a Go To) to the new frame painted on the stage, as median
// and 95th percentile over 200 of each:
//  - step back within the history ("," on a frame shown lately),
//  - step forward ("." past what the history holds: the reader reads on),
//  - step back past the history (the history off: the reader seeks to the
//    key frame before and decodes forward),
//  - Go To a far frame;
// then how near playing again starts to the paused frame, the memory the
// history holds at its budget, and playback CPU with the history on against
// off (each in a child process of its own).
//
//   navigation_bench [disc.iso]                 everything
//   navigation_bench cpu on|off seconds disc    one CPU case (what the parent runs)
#include "benchfigures.h"
#include "childrun.h"

#include "app/mainform.h"
#include "app/navigationmenus.h"
#include "playback/vlcplayer.h"
#include "system/memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace framelift;

using framelift::figures::CpuSeconds;
using framelift::figures::Percentile;

namespace {



void Print(const char* name, const std::vector<double>& ms, double target)
{
    const double median = Percentile(ms, 0.5), p95 = Percentile(ms, 0.95);
    std::printf("%-34s n=%3zu  median %6.1f ms  p95 %6.1f ms  max %6.1f ms  (target <= %.0f ms: %s)\n", name,
                ms.size(), median, p95, ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), target,
                p95 <= target ? "met" : "missed");
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

struct Program {
    QTemporaryDir folder;
    Settings settings;
    VlcPlayer* player = nullptr;
    std::unique_ptr<MainForm> form;
    StageWidget* stage = nullptr;

    explicit Program(const QString& disc)
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        auto p = std::make_unique<VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")});
        player = p.get();
        form = std::make_unique<MainForm>(settings, std::move(p));
        form->Load();
        form->show();
        stage = static_cast<StageWidget*>(form->stage);
        form->transport().OpenMedia(framelift::ResolveDisc(disc), QStringLiteral("MOVIE"));
    }

    bool Settled() const
    {
        return player->pausedFrame().state() == PausedFrame::State::Shown && !player->pausedFrame().Busy();
    }

    // From the action to the new frame painted on the stage, in ms; -1
    // when it did not come.
    double Timed(const std::function<void()>& action, qint64 expect)
    {
        QElapsedTimer clock;
        clock.start();
        action();
        if (!WaitFor([&] { return Settled() && player->ExactFrame().frame == expect; }, 5000))
            return -1;
        stage->repaint();
        return double(clock.nsecsElapsed()) / 1e6;
    }
    double Key(Qt::Key key, qint64 expect)
    {
        return Timed([&] { QTest::keyClick(stage, key); }, expect);
    }
};

int RunCpu(int argc, char** argv, bool history, int seconds, const char* disc)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VlcPlayer player({QStringLiteral("--aout=adummy")});
    player.SetHistoryBudget(history ? FrameHistory::DefaultBudget : 0);
    QWidget* stage = player.stageWidget();
    stage->resize(768, 576);
    stage->show();
    player.AddMediaItem(QStringLiteral("dvd://") + QString::fromLocal8Bit(disc), {}, 2, 0);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    player.StartPlayback();
    QTimer poll; // the movie timer's polling
    QObject::connect(&poll, &QTimer::timeout, [&] { (void)player.PlayPosition(); (void)player.IsPlaying(); });
    poll.start(10);
    // The history fills in its first seconds (new memory, touched once);
    // from then on it only takes the place of the frames it lets go.
    const int fillSeconds = seconds / 2;
    double cpuFilled = 0;
    QTimer::singleShot(fillSeconds * 1000, &app, [&] { cpuFilled = CpuSeconds(); });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds();
    std::printf("history_%s cpu_s=%.3f filled_cpu_s=%.3f wall_s=%.3f history_mb=%.1f peak_rss_mb=%.1f frames=%llu\n",
                history ? "on" : "off", cpu - cpu0, cpu - cpuFilled, wall, player.history().bytes() / 1048576.0,
                bench::PeakRssMb(), (unsigned long long)player.framesDisplayed());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    framelift::KeepPicturesOutOfTheHeap(); // as the program does at start
    if (argc >= 5 && std::strcmp(argv[1], "cpu") == 0)
        return RunCpu(argc, argv, std::strcmp(argv[2], "on") == 0, std::atoi(argv[3]), argv[4]);

    const std::string disc = argc >= 2 ? argv[1] : FRAMELIFT_FIXTURE_DIR "/movie.iso";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::NoWaitUi noWaits;
    setUi(&noWaits);
    std::printf("navigation on %s, 200 of each, key to frame painted\n", disc.c_str());

    Program p(QString::fromStdString(disc));
    if (!WaitFor([&] { return p.player->IsPlaying() && p.player->ElapsedSeconds() >= 8; }, 20000)) {
        std::printf("the disc does not play\n");
        return 1;
    }

    // The history at its budget after 8 s of playing: the pictures libVLC
    // showed, numbered once the player paused.
    QTest::keyClick(p.stage, Qt::Key_Period);
    if (!WaitFor([&] { return p.Settled(); }, 5000)) {
        std::printf("no exact frame after pausing\n");
        return 1;
    }
    Pump(1500); // the older pictures are matched in the background meanwhile
    FrameHistory& history = p.player->history();
    std::printf("history at its budget (%lld MB): %.1f MB in %d frames (%d numbered), process peak RSS %.1f MB\n",
                (long long)(history.budget() >> 20), history.bytes() / 1048576.0, history.size(), history.numbered(),
                bench::PeakRssMb());

    std::vector<double> back, forward, past, goTo;
    int failures = 0;
    auto keep = [&](std::vector<double>& into, double ms) {
        if (ms < 0)
            ++failures;
        else
            into.push_back(ms);
    };
    // Back through what was shown while playing, then rounds of forward
    // steps past the history (the reader reads on) and back over them.
    qint64 at = p.player->ExactFrame().frame;
    while (back.size() < 200 && at > 0 && history.Contains(1, at - 1)) {
        keep(back, p.Key(Qt::Key_Comma, at - 1));
        --at;
    }
    const std::vector<qint64> starts = {260, 120, 330, 40, 200, 400, 80, 300, 160, 440};
    for (size_t round = 0; forward.size() < 200 || back.size() < 200; ++round) {
        at = starts[round % starts.size()];
        history.Clear();
        p.player->GoToFrame(1, at);
        WaitFor([&] { return p.Settled() && p.player->ExactFrame().frame == at; }, 5000);
        for (int i = 0; i < 25 && at + 1 < 500; ++i) {
            const bool held = history.Contains(1, at + 1);
            const double ms = p.Key(Qt::Key_Period, at + 1);
            ++at;
            if (!held && forward.size() < 200)
                keep(forward, ms);
        }
        for (int i = 0; i < 25 && back.size() < 200; ++i) {
            if (!history.Contains(1, at - 1))
                break;
            keep(back, p.Key(Qt::Key_Comma, at - 1));
            --at;
        }
    }
    // Past the history: none kept, every step back goes to the reader.
    p.player->SetHistoryBudget(0);
    at = 480;
    p.player->GoToFrame(1, at);
    WaitFor([&] { return p.Settled() && p.player->ExactFrame().frame == at; }, 5000);
    while (past.size() < 200 && at > 0) {
        keep(past, p.Key(Qt::Key_Comma, at - 1));
        --at;
        if (at < 30) { // start again near the end
            at = 470;
            p.player->GoToFrame(1, at);
            WaitFor([&] { return p.Settled() && p.player->ExactFrame().frame == at; }, 5000);
        }
    }
    // Go To a far frame, with the history at its budget again.
    p.player->SetHistoryBudget(FrameHistory::DefaultBudget);
    QRandomGenerator rng(7);
    at = p.player->ExactFrame().frame;
    while (goTo.size() < 200) {
        qint64 target = qint64(rng.bounded(500));
        if (std::abs(target - at) < 100 || history.Contains(1, target))
            continue;
        keep(goTo, p.Timed([&] { p.player->GoToFrame(1, target); }, target));
        at = target;
    }
    Print("step back within the history", back, 20);
    Print("step forward", forward, 40);
    Print("step back past the history", past, 100);
    Print("Go To a far frame", goTo, 150);
    if (failures)
        std::printf("%d steps or jumps did not land within 5 s\n", failures);

    // Playing again from the frame on screen: where libVLC's pictures are
    // shown again from, and how long the frame is held until then.
    std::vector<double> waits;
    int exact = 0, tries = 0;
    for (const qint64 target : {60, 137, 222, 301, 388, 115, 250, 333, 412, 175}) {
        p.player->GoToFrame(1, target);
        if (!WaitFor([&] { return p.Settled() && p.player->ExactFrame().frame == target; }, 5000))
            continue;
        QElapsedTimer clock;
        clock.start();
        p.player->StartPlayback();
        if (!WaitFor([&] { return p.player->pausedFrame().state() == PausedFrame::State::Off; }, 6000))
            continue;
        ++tries;
        waits.push_back(double(clock.elapsed()));
        const qint64 from = p.player->resumedAt();
        exact += from == target ? 1 : 0;
        std::printf("play again at frame %3lld: shown again from %3lld (%+lld) after %lld ms\n", (long long)target,
                    (long long)from, (long long)(from - target), (long long)clock.elapsed());
        Pump(300);
        p.player->PausePlayback();
        WaitFor([&] { return p.Settled(); }, 5000);
    }
    std::printf("playing again: %d of %d from exactly the paused frame, held median %.0f ms, p95 %.0f ms\n", exact,
                tries, Percentile(waits, 0.5), Percentile(waits, 0.95));
    setUi(nullptr);
    p.form.reset();

    // Playback CPU with the history on against off, each twice in a child
    // process: over the whole run, and over its second half, once the
    // history has filled.
    const int seconds = 18;
    double on = 1e9, off = 1e9, onFilled = 1e9, offFilled = 1e9;
    for (int i = 0; i < 2; ++i) {
        for (const bool history : {true, false}) {
            const std::string line = bench::RunChild(argv[0], history ? "cpu on" : "cpu off", seconds, disc.c_str());
            std::fputs(line.c_str(), stdout);
            const double cpu = bench::Field(line, "cpu_s="), filled = bench::Field(line, "filled_cpu_s=");
            if (cpu > 0) { // the least disturbed run of each
                (history ? on : off) = std::min(history ? on : off, cpu);
                (history ? onFilled : offFilled) = std::min(history ? onFilled : offFilled, filled);
            }
        }
    }
    if (on < 1e9 && off < 1e9) {
        std::printf("playback CPU, history on / off, %d s from the start: %.3f s / %.3f s = %.2fx (target <= 1.10x: %s)\n",
                    seconds, on, off, on / off, on / off <= 1.10 ? "met" : "missed");
        std::printf("playback CPU, history on / off, once it has filled:  %.3f s / %.3f s = %.2fx (target <= 1.10x: %s)\n",
                    onFilled, offFilled, onFilled / offFilled, onFilled / offFilled <= 1.10 ? "met" : "missed");
    }
    return 0;
}
