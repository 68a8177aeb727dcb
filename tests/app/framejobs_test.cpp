// Frame jobs in the whole window with the real libVLC player on the authored
// test disc keep every promise: a range asked for right after Each Frame is
// switched off saves, after the Each Frame frames and never mixed with them;
// Stop, pause, the end of the title and a busy computer never lose a frame a
// job promised; Cancel says how many frames were not saved.
#include "framecode.h"
#include "savedimages.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/rangedialog.h"
#include "app/rangesave.h"
#include "settings/languagekeys.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace framelift;
using namespace framelift::test;

namespace {

struct JobWindow : WindowProgram {
    JobWindow()
    {
        EXPECT_TRUE(openDrive());
    }
    FrameCommands& commands() { return *form->frameCommands; }
    EachFrameCapture& eachFrame() { return *form->frameCommands->eachFrameCapture; }
    RangeSave& range() { return *form->frameCommands->rangeSave; }
    QString imageFolder() const { return shots() + QStringLiteral("/MOVIE Images"); }
    QList<SavedImage> saved() const { return ReadSavedImages(imageFolder()); }
    // The number the picture on screen shows.
    int onScreen() const
    {
        const auto frame = player->currentFrame();
        return frame ? DecodeFrameNumber(*frame) : -1;
    }
    // Plays from about frame of the title.
    bool playFrom(int frame)
    {
        player->SetPlayPosition(float(frame) / 500.0f);
        return WaitFor([&] { return onScreen() >= frame - 30 && onScreen() < frame + 100 && player->IsPlaying(); },
                       20000);
    }
    bool allSaved(int ms = 60000)
    {
        return WaitFor([&] { return eachFrame().Jobs().empty() && !range().Job(); }, ms)
            && player->imageWriter().waitForDone(ms);
    }
    void clearImages() { QDir(imageFolder()).removeRecursively(); }
};

// Programs that keep both cores busy for as long as they live.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each in a session of its own, as programs started elsewhere are:
            // the scheduler shares the cores between sessions first.
            p->start(QStringLiteral("setsid"),
                     {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            started_ = p->waitForStarted(5000) && started_;
            processes_.push_back(std::move(p));
        }
    }
    ~BusyProcesses()
    {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    bool started() const { return started_; }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
    bool started_ = true;
};

QString text(const char* key)
{
    return DefaultText(QString::fromLatin1(key));
}

} // namespace

TEST(FrameJobs, ARangeRightAfterEachFrameSavesAfterItsFramesEveryTime)
{
    // Each Frame on, a moment, off; then Mark In, Mark Out and Save Range
    // within a second, while Each Frame's last frames are still being saved
    // (the writer takes one frame at a time).
    JobWindow w;
    w.player->imageWriter().setByteBudget(1);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(w.playFrom(100));
        w.commands().eachFrame->trigger();
        ASSERT_TRUE(w.eachFrame().On());
        const qint64 first = w.eachFrame().Jobs().front()->Plan().first;
        Pump(1200);
        w.commands().eachFrame->trigger();
        ASSERT_FALSE(w.eachFrame().On());
        w.commands().markIn->trigger();
        Pump(400);
        w.commands().markOut->trigger();
        ASSERT_TRUE(w.range().In() && w.range().Out());
        const qint64 in = w.range().In()->frame, out = w.range().Out()->frame;
        ASSERT_LT(in, out);
        w.commands().saveRange->trigger();
        ASSERT_TRUE(w.allSaved());
        Pump(50);

        const QList<SavedImage> images = w.saved();
        const qint64 rangeCount = out - in + 1;
        ASSERT_GT(images.size(), rangeCount) << "Each Frame saved too";
        const QList<SavedImage> eachFrame = images.mid(0, images.size() - rangeCount);
        const QList<SavedImage> range = images.mid(images.size() - rangeCount);
        EXPECT_EQ(CheckRun(eachFrame, first).toStdString(), "") << "Each Frame's frames first, every one once";
        EXPECT_EQ(CheckRun(range, in).toStdString(), "") << "then the range's, every one once";
        EXPECT_EQ(range.last().frame, out);
        EXPECT_TRUE(w.recorder.messages.isEmpty());
        EXPECT_EQ(w.range().Dialog(), nullptr);
        w.clearImages();
    }
}

TEST(FrameJobs, ABusyComputerNeverLosesAPromisedFrameAtTheTitlesEnd)
{
    // Two programs keep both cores busy. A range and Each Frame start some
    // five seconds before the title ends; the title ends long before their
    // frames are saved, and every one of them still is.
    JobWindow w;
    ASSERT_TRUE(w.playFrom(100));
    w.commands().markIn->trigger();
    Pump(2000);
    w.commands().markOut->trigger();
    ASSERT_TRUE(w.range().In() && w.range().Out());
    const qint64 in = w.range().In()->frame, out = w.range().Out()->frame;
    ASSERT_GE(out - in, 30);

    BusyProcesses busy(2);
    ASSERT_TRUE(busy.started());
    ASSERT_TRUE(w.playFrom(375));
    w.commands().eachFrame->trigger();
    ASSERT_TRUE(w.eachFrame().On());
    const qint64 first = w.eachFrame().Jobs().front()->Plan().first;
    w.commands().saveRange->trigger();
    ASSERT_NE(w.range().Job(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return !w.eachFrame().On(); }, 15000)) << "the title's end switches it off";
    ASSERT_TRUE(w.allSaved(150000)) << "every promised frame is saved while the programs run";

    // Every frame once, in the order asked: Each Frame's, then the range's.
    const QList<SavedImage> images = w.saved();
    const qint64 eachFrameCount = 500 - first;
    ASSERT_EQ(images.size(), eachFrameCount + (out - in + 1));
    const QList<SavedImage> eachFrame = images.mid(0, eachFrameCount), range = images.mid(eachFrameCount);
    EXPECT_EQ(CheckRun(eachFrame, first).toStdString(), "");
    EXPECT_EQ(eachFrame.last().frame, 499) << "up to the title's last frame";
    EXPECT_EQ(CheckRun(range, in).toStdString(), "");
    EXPECT_EQ(range.last().frame, out);
    EXPECT_TRUE(w.recorder.messages.isEmpty());
}

TEST(FrameJobs, StopAndPauseNeverEndAJobEarly)
{
    // Beside two busy programs: Each Frame runs, a range is asked for while
    // it is on, and playback stops or pauses while their frames still wait.
    // Every frame of both is saved, Each Frame's first.
    const struct {
        const char* name;
        std::function<void(JobWindow&)> act;
    } cases[] = {
        {"Stop", [](JobWindow& w) { w.form->stopButton->click(); }},
        {"pause", [](JobWindow& w) { w.form->pauseButton->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobWindow w;
        // One frame at a time: the jobs still have frames to save when
        // playback stops or pauses, however fast the machine.
        w.player->imageWriter().setByteBudget(1);
        ASSERT_TRUE(w.playFrom(100));
        w.commands().markIn->trigger();
        Pump(2000);
        w.commands().markOut->trigger();
        const qint64 in = w.range().In()->frame, out = w.range().Out()->frame;
        BusyProcesses busy(2);
        ASSERT_TRUE(busy.started());
        w.commands().eachFrame->trigger();
        ASSERT_TRUE(w.eachFrame().On());
        const qint64 first = w.eachFrame().Jobs().front()->Plan().first;
        Pump(1500);
        w.commands().saveRange->trigger();
        ASSERT_NE(w.range().Job(), nullptr);
        const int shown = w.onScreen();
        c.act(w);
        Pump(300);
        // Stop ends the stretch at the frame last shown; pause leaves it on.
        if (w.eachFrame().On())
            w.commands().eachFrame->trigger();
        ASSERT_FALSE(w.eachFrame().On());
        ASSERT_NE(w.range().Job(), nullptr) << "frames still waiting when playback stopped or paused";
        ASSERT_TRUE(w.allSaved(120000));

        const QList<SavedImage> images = w.saved();
        const qint64 rangeCount = out - in + 1;
        ASSERT_GT(images.size(), rangeCount);
        const QList<SavedImage> eachFrame = images.mid(0, images.size() - rangeCount);
        const QList<SavedImage> range = images.mid(images.size() - rangeCount);
        EXPECT_EQ(CheckRun(eachFrame, first).toStdString(), "") << "Each Frame's frames first, every one once";
        EXPECT_GE(eachFrame.last().frame, shown - 3) << "up to the frame shown when playback stopped or paused";
        EXPECT_EQ(CheckRun(range, in).toStdString(), "") << "then every frame of the range";
        EXPECT_TRUE(w.recorder.messages.isEmpty());
    }
}

TEST(FrameJobs, CancelSaysHowManyFramesWereNotSaved)
{
    JobWindow w;
    w.player->imageWriter().setByteBudget(1); // one frame at a time: the range takes a while
    ASSERT_TRUE(w.playFrom(50));
    w.commands().markIn->trigger();
    Pump(2500);
    w.commands().markOut->trigger();
    const qint64 in = w.range().In()->frame, out = w.range().Out()->frame;
    w.commands().saveRange->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return w.range().Job() && w.range().Job()->Progress().saved >= 3; }));
    w.range().Dialog()->cancelButton->click();
    ASSERT_TRUE(w.allSaved());
    Pump(100);
    const QList<SavedImage> images = w.saved();
    EXPECT_EQ(CheckRun(images, in).toStdString(), "") << "what was saved is the range's start, whole";
    ASSERT_LT(images.size(), out - in + 1) << "it stopped on Cancel";
    ASSERT_EQ(w.recorder.messages.size(), 1) << "one message";
    EXPECT_EQ(w.recorder.messages[0].text, text("213").arg(out - in + 1 - images.size()));
    EXPECT_FALSE(text("213").isEmpty());
}
