// Stall benchmark: the longest time the window's event loop goes without
// turning while the program opens a disc, opens it again (after Options),
// stops it, changes the title, goes to a frame, switches Each Frame on and
// off and starts Save Range. A 1 ms timer on the window's thread records
// the largest gap between two of its ticks; each command runs from the event
// loop, as a click does, and the gap is taken from the command until its
// result is on screen (and a little after, for late work). The program's
// blocking waits are real here (the desktop Ui), message boxes are printed.
// 20 runs of each; per command the longest stall and the median of the
// runs' longest. Target: no stall over 50 ms. The first line, half a second
// with no command, shows what other work on the machine costs the loop.
//
//   stall_bench [disc.iso] [runs]     the disc needs two titles (nav.iso)
#include "framecode.h"

#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/gotodialog.h"
#include "app/mainform.h"
#include "app/navigationmenus.h"
#include "app/rangesave.h"
#include "playback/vlcplayer.h"
#include "system/memory.h"
#include "system/ui.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace framelift;

namespace {

constexpr double kTargetMs = 50;

// The desktop's waits (really blocking); messages printed; the Go To dialog
// answered with the position the benchmark asks for.
class StallUi : public DesktopUi {
public:
    QString goToAnswer;
    MsgResult message(const QString& text, const QString& title, MsgIcon, MsgButtons, QWidget*) override
    {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        return MsgResult::Ok;
    }
    int exec(QDialog& dialog) override
    {
        auto* goTo = qobject_cast<GoToDialog*>(&dialog);
        if (!goTo)
            return QDialog::Rejected;
        goTo->positionEdit->setText(goToAnswer);
        goTo->OKButton->click();
        return goTo->result();
    }
};

// Ticks every millisecond on the window's thread; the largest gap between
// two ticks since Reset is the longest the event loop stood still.
class Watchdog {
public:
    Watchdog()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        clock_.start();
        timer_.start();
    }
    void Reset()
    {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double LongestMs()
    {
        Tick();
        return double(longest_) / 1e6;
    }

private:
    void Tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Runs the event loop until done holds or ms pass; true when it held.
bool RunUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void RunFor(int ms)
{
    RunUntil([] { return false; }, ms);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Bench {
    StallUi ui;
    QTemporaryDir folder;
    Settings settings;
    VlcPlayer* player = nullptr;
    std::unique_ptr<MainForm> form;
    Watchdog dog;
    std::map<std::string, std::vector<double>> stalls;
    std::vector<std::string> order;
    int failures = 0;

    Bench()
    {
        KeepPicturesOutOfTheHeap();
        setUi(&ui);
        settings.Paths = ProgramPaths::Portable(folder.path());
        auto owned = std::make_unique<VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")});
        player = owned.get();
        form = std::make_unique<MainForm>(settings, std::move(owned));
        form->Load();
        settings.SnapshotPath = folder.path();
        form->transport().BuildSnapshotOptions();
        form->show();
    }
    ~Bench()
    {
        form.reset();
        setUi(nullptr);
    }

    // The command, run from the event loop; the loop then turns until done
    // holds, and settleMs more. The longest stall of that stretch is recorded.
    void Measure(const std::string& name, const std::function<void()>& command, const std::function<bool()>& done,
                 int timeoutMs = 15000, int settleMs = 100)
    {
        RunFor(30);
        dog.Reset();
        QTimer::singleShot(0, command);
        RunFor(1); // the command runs
        const bool ok = RunUntil(done, timeoutMs);
        RunFor(settleMs);
        const double ms = dog.LongestMs();
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "%s: did not finish\n", name.c_str());
        }
        std::fprintf(stderr, "  %-20s %7.1f ms\n", name.c_str(), ms);
        if (!stalls.count(name))
            order.push_back(name);
        stalls[name].push_back(ms);
    }

    int Code() const
    {
        const auto picture = player->currentFrame();
        return picture ? test::DecodeFrameNumber(*picture) : -1;
    }
    bool Playing() const
    {
        return player->IsPlaying() && player->currentFrame() && !form->transport().Loading();
    }
    bool Settled() const
    {
        return player->pausedFrame().state() == PausedFrame::State::Shown && !player->pausedFrame().Busy();
    }
    void ChooseTitleFromTheMenu(int title)
    {
        form->navigation->Rebuild();
        const QList<QAction*> titles = form->navigation->titleMenu->actions();
        if (title - 1 < titles.size())
            titles[title - 1]->trigger();
    }

    void Run(const QString& disc, int run)
    {
        Transport& transport = form->transport();
        // No command at all: what the machine's other work costs the loop.
        Measure("idle (no command)", [] {}, [] { return true; }, 0, 500);
        Measure("open", [&] { transport.OpenMedia(framelift::ResolveDisc(disc), QStringLiteral("NAV")); }, [&] { return Playing(); });
        RunFor(300);
        Measure("title change", [&] { ChooseTitleFromTheMenu(2); },
                [&] { return player->CurrentTitle() == 2 && Code() >= 500; });
        Measure("title change", [&] { ChooseTitleFromTheMenu(1); },
                [&] { return player->CurrentTitle() == 1 && Code() >= 0 && Code() < 500; });
        RunFor(300);
        transport.Pause();
        RunUntil([&] { return Settled(); }, 10000);
        const qint64 target = 40 + 7 * run;
        ui.goToAnswer = QString::number(target);
        Measure("go to", [&] { form->navigation->goToCommand->trigger(); },
                [&] { return Settled() && player->ExactFrame().frame == target; });
        Measure("title change paused", [&] { ChooseTitleFromTheMenu(2); },
                [&] { return Settled() && player->ExactFrame().title == 2 && player->ExactFrame().frame == 0; });
        Measure("title change paused", [&] { ChooseTitleFromTheMenu(1); },
                [&] { return Settled() && player->ExactFrame().title == 1 && player->ExactFrame().frame == 0; });
        player->GoToFrame(1, target);
        RunUntil([&] { return Settled() && player->ExactFrame().frame == target; }, 10000);
        EachFrameCapture& each = *form->frameCommands->eachFrameCapture;
        Measure("each frame on", [&] { form->frameCommands->eachFrameButton->click(); }, [&] { return each.On(); });
        Measure("each frame off", [&] { form->frameCommands->eachFrameButton->click(); }, [&] { return !each.On(); });
        RunUntil([&] { return each.Jobs().empty(); }, 20000);
        form->frameCommands->markIn->trigger();
        player->GoToFrame(1, target + 24);
        RunUntil([&] { return Settled() && player->ExactFrame().frame == target + 24; }, 10000);
        form->frameCommands->markOut->trigger();
        RangeSave& range = *form->frameCommands->rangeSave;
        Measure("save range start", [&] { form->frameCommands->saveRange->trigger(); },
                [&] { return range.Job() != nullptr; }, 15000, 300);
        RunUntil([&] { return range.Job() == nullptr; }, 30000);
        transport.Play();
        RunUntil([&] { return Playing(); }, 10000);
        Measure("reopen", [&] { transport.Reload(); }, [&] { return Playing(); });
        RunFor(300);
        Measure("stop", [&] { transport.Stop(); },
                [&] { return player->PlayPosition() < 0 && !form->stopButton->isEnabled(); });
    }

    void Print() const
    {
        bool met = true;
        for (const std::string& name : order) {
            const std::vector<double>& ms = stalls.at(name);
            const double longest = *std::max_element(ms.begin(), ms.end());
            met = met && longest <= kTargetMs;
            std::printf("%-20s n=%3zu  longest stall %7.1f ms  median %7.1f ms  (target <= %.0f ms: %s)\n",
                        name.c_str(), ms.size(), longest, Median(ms), kTargetMs,
                        longest <= kTargetMs ? "met" : "missed");
        }
        std::printf("all commands: %s; %d did not finish\n", met ? "met" : "missed", failures);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString disc = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FRAMELIFT_FIXTURE_DIR "/nav.iso");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    std::printf("event-loop stalls on %s, %d runs of each command, %ld cores\n", qPrintable(disc), runs,
                sysconf(_SC_NPROCESSORS_ONLN));
    Bench bench;
    for (int run = 0; run < runs; ++run)
        bench.Run(disc, run);
    bench.Print();
    return 0;
}
