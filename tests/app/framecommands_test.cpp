// Each Frame, the marks and Save Range in the main window, with a recording
// player whose picture names the frame the test chooses and whose capture
// side is real (a real ImageWriter): the frames themselves are read from the
// real test disc, as the commands read them. The real player is in
// framecapture_test.cpp.
#include "capturingplayer.h"
#include "damagedisc.h"
#include "recordingui.h"
#include "savedimages.h"
#include "scrambledisc.h"
#include "tempfolder.h"
#include "unprivileged.h"
#include "waitfor.h"

#include "app/contactsheetcommand.h"
#include "app/contactsheetdialog.h"
#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/framejobqueue.h"
#include "app/mainform.h"
#include "app/progressmarks.h"
#include "app/rangedialog.h"
#include "app/rangesave.h"
#include "capture/contactsheet.h"
#include "capture/imagemetadata.h"
#include "disc/timecode.h"
#include "playback/playbackstate.h"
#include "playback/snapshotoptions.h"
#include "settings/languagekeys.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace framelift;
using namespace framelift::test;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// The picture on screen is whichever frame of whichever title the test says.
class ShowingPlayer : public CapturingPlayer {
public:
    int shownTitle = 1;
    qint64 shownFrame = 0;

    DecodedFrame CurrentFrame() override
    {
        if (position < 0)
            return {};
        FrameInfo info{shownTitle, shownFrame, 1, FormatTimecode(shownFrame, kPalRate), false};
        return {picture, QSize(768, 576), info};
    }
};

struct FrameWindow {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    ShowingPlayer* player = new ShowingPlayer;
    std::unique_ptr<MainForm> form;

    explicit FrameWindow(const QString& snapshots = QString())
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        form->Load();
        settings.SnapshotPath = snapshots.isEmpty() ? folder.file("shots") : snapshots;
        QDir().mkpath(settings.SnapshotPath);
        form->transport().BuildSnapshotOptions();
    }

    FrameCommands& commands() { return *form->frameCommands; }
    EachFrameCapture& eachFrame() { return *form->frameCommands->eachFrameCapture; }
    RangeSave& range() { return *form->frameCommands->rangeSave; }
    QString images() const { return ImageFolderPath(settings, form->transport().state().discLabel()); }

    void open(const QString& disc = kFixtures + "/movie.iso", const QString& label = "MOVIE")
    {
        ASSERT_TRUE(form->transport().OpenMedia(ResolveDisc(disc), label));
        player->load(0.2f, true, 4, 20);
        form->transport().MovieTick();
    }
    // The picture moves to frame, at position within the bar.
    void show(qint64 frame, float position = -1)
    {
        player->shownFrame = frame;
        if (position >= 0)
            player->position = position;
        Pump(30); // a few movie-timer ticks see it
    }
    bool jobsDone(int ms = 60000)
    {
        return WaitFor([&] { return eachFrame().Jobs().empty() && !range().Job(); }, ms)
            && player->writer.waitForDone(ms);
    }
};

QString text(const char* key)
{
    return DefaultText(QString::fromLatin1(key));
}

} // namespace

TEST(FrameCommands, TheCommandsSitInTheEditMenuAndTheToolsStrip)
{
    FrameWindow w;
    FrameCommands& c = w.commands();
    const struct {
        QAction* action;
        const char* text;
        QKeySequence shortcut;
    } items[] = {{c.eachFrame, "&Each Frame", QKeySequence(Qt::CTRL | Qt::Key_F5)},
                 {c.markIn, "Mark &In", QKeySequence(Qt::Key_I)},
                 {c.markOut, "Mark &Out", QKeySequence(Qt::Key_O)},
                 {c.saveRange, "Save &Range", QKeySequence(Qt::CTRL | Qt::Key_F6)}};
    for (const auto& item : items) {
        EXPECT_EQ(item.action->text(), item.text);
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.text;
        EXPECT_TRUE(w.form->editMenu->actions().contains(item.action)) << item.text;
        EXPECT_TRUE(w.form->actions().contains(item.action)) << "the shortcut works without the menu open";
    }
    EXPECT_EQ(c.eachFrameButton->parentWidget(), w.form->toolsFrame);
    EXPECT_EQ(c.eachFrameButton->geometry(), QRect(192, 0, 49, 38));
    EXPECT_EQ(w.form->fullScreenButton->geometry(), QRect(144, 0, 49, 38)) << "the strip's own buttons stay";

    // Off with the other media controls, on once the disc plays.
    EXPECT_FALSE(c.eachFrameButton->isEnabled());
    c.eachFrame->trigger(); // covered by the disabled menu: nothing happens
    EXPECT_FALSE(w.eachFrame().On());
    EXPECT_FALSE(c.eachFrame->isChecked());
    w.open();
    EXPECT_TRUE(c.eachFrameButton->isEnabled());

    // Its tip comes through the window's tip line.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.eachFrameButton, &move);
    EXPECT_EQ(w.form->toolTips->text(), "Each Frame");

    // The button and the menu item show one state.
    c.eachFrameButton->click();
    EXPECT_TRUE(w.eachFrame().On());
    EXPECT_TRUE(c.eachFrameButton->isChecked());
    EXPECT_TRUE(c.eachFrame->isChecked());
    c.eachFrame->trigger();
    EXPECT_FALSE(w.eachFrame().On());
    EXPECT_FALSE(c.eachFrameButton->isChecked());
    EXPECT_FALSE(c.eachFrame->isChecked());
    ASSERT_TRUE(w.jobsDone());
    EXPECT_TRUE(w.recorder.messages.isEmpty());
}

// The playback state knows Each Frame and its job: on with the switch, off
// with it, and the job until its last frame is written.
TEST(FrameCommands, ThePlaybackStateHoldsEachFrameAndItsJob)
{
    FrameWindow w;
    const PlaybackState& state = w.form->transport().state();
    QSignalSpy eachFrame(&state, &PlaybackState::eachFrameChanged);
    QSignalSpy jobs(&state, &PlaybackState::frameJobChanged);
    w.open();
    w.show(3);
    w.commands().eachFrameButton->click();
    EXPECT_TRUE(state.EachFrameOn());
    EXPECT_TRUE(state.FrameJobRunning());
    w.show(12);
    w.commands().eachFrame->trigger();
    EXPECT_FALSE(state.EachFrameOn());
    EXPECT_FALSE(w.commands().eachFrameButton->isChecked()) << "the button shows the state";
    ASSERT_TRUE(w.jobsDone());
    EXPECT_TRUE(WaitFor([&] { return !state.FrameJobRunning(); }, 60000)) << "the job ended, the state knows it";
    ASSERT_EQ(eachFrame.count(), 2);
    EXPECT_TRUE(eachFrame.at(0).at(0).toBool());
    EXPECT_FALSE(eachFrame.at(1).at(0).toBool());
    ASSERT_EQ(jobs.count(), 2);
    EXPECT_FALSE(jobs.at(1).at(0).toBool());
    EXPECT_TRUE(w.recorder.messages.isEmpty());
}

TEST(FrameCommands, EachFrameSavesEveryFrameFromSwitchOnToItsEnd)
{
    // The stretch runs from the frame shown at switch-on to the frame shown
    // when it ends, however it ends; the frames come from the disc.
    const struct {
        const char* name;
        std::function<void(FrameWindow&)> end;
        qint64 last;
    } cases[] = {
        {"switched off", [](FrameWindow& w) { w.commands().eachFrameButton->click(); }, 130},
        {"Stop", [](FrameWindow& w) { w.form->stopButton->click(); }, 130},
        {"end of the title", [](FrameWindow& w) { w.show(499, 1.0f); }, 499},
        {"another title on screen", [](FrameWindow& w) { w.player->shownTitle = 2; w.show(3); }, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameWindow w;
        w.open();
        w.show(100);
        w.commands().eachFrameButton->click();
        ASSERT_TRUE(w.eachFrame().On());
        for (qint64 f = 103; f <= 130; f += 3)
            w.show(f);
        c.end(w);
        Pump(30);
        EXPECT_FALSE(w.eachFrame().On());
        EXPECT_FALSE(w.commands().eachFrameButton->isChecked());
        ASSERT_TRUE(w.jobsDone());
        const QList<SavedImage> images = ReadSavedImages(w.images());
        ASSERT_EQ(images.size(), c.last - 100 + 1);
        EXPECT_EQ(CheckRun(images, 100), "");
        EXPECT_EQ(images.first().disc, "MOVIE");
        EXPECT_TRUE(w.recorder.messages.isEmpty());
        // The counts stay over the picture a moment after the last image.
        auto* stage = static_cast<StageWidget*>(w.player->stageWidget());
        EXPECT_TRUE(stage->notice().contains(QStringLiteral("Saved %1   Waiting 0").arg(images.size())))
            << stage->notice().toStdString();
    }
}

TEST(FrameCommands, JobsStartedOneRightAfterAnotherNeverMixOrOutliveTheirSignals)
{
    // Each Frame on and off, then a range at once, again and again: each job
    // ends while the next is asked for, and its end reaches every listener
    // only while it is still there.
    FrameWindow w;
    w.open();
    qint64 expected = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const qint64 at = 10 + (round * 7) % 400;
        w.player->shownFrame = at;
        w.commands().eachFrame->trigger();
        ASSERT_TRUE(w.eachFrame().On());
        w.player->shownFrame = at + 2;
        w.commands().eachFrame->trigger();
        ASSERT_FALSE(w.eachFrame().On());
        w.player->shownFrame = at + 20;
        w.commands().markIn->trigger();
        w.player->shownFrame = at + 22;
        w.commands().markOut->trigger();
        w.commands().saveRange->trigger();
        expected += 6;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(w.jobsDone());
    Pump(50);
    const QList<SavedImage> images = ReadSavedImages(w.images());
    ASSERT_EQ(images.size(), expected);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const qint64 at = 10 + (round * 7) % 400;
        EXPECT_EQ(CheckRun(images.mid(round * 6, 3), at).toStdString(), "") << "Each Frame's three frames";
        EXPECT_EQ(CheckRun(images.mid(round * 6 + 3, 3), at + 20).toStdString(), "") << "then the range's";
    }
    EXPECT_TRUE(w.recorder.messages.isEmpty());
}

namespace {

// The frames from first to last that are not among the images, as the
// window names them: "120-254, 300".
QString MissingFrames(const QList<SavedImage>& images, qint64 first, qint64 last)
{
    QSet<qint64> saved;
    for (const SavedImage& s : images)
        saved.insert(s.frame);
    QStringList ranges;
    for (qint64 f = first; f <= last; ++f) {
        if (saved.contains(f))
            continue;
        qint64 end = f;
        while (end + 1 <= last && !saved.contains(end + 1))
            ++end;
        ranges << (end == f ? QString::number(f) : QStringLiteral("%1-%2").arg(f).arg(end));
        f = end;
    }
    return ranges.join(QStringLiteral(", "));
}

// Saves frames 0 to 299 as a range while the writer takes one frame at a
// time, so the range is still saving when the test acts.
void StartSlowRange(FrameWindow& w)
{
    w.player->writer.setByteBudget(1);
    w.show(0, 0.0f);
    w.commands().markIn->trigger();
    w.show(299, 0.6f);
    w.commands().markOut->trigger();
    w.commands().saveRange->trigger();
}

} // namespace

TEST(FrameCommands, FramesTheDiscCannotGiveAreNamedOnceAndTheFramesAroundThemSaved)
{
    // Noise over ISO sectors 600-999 of the movie disc.
    QTemporaryDir scratch;
    const QString damaged = scratch.filePath("damaged.iso");
    ASSERT_TRUE(CopyMovieWithNoise(damaged));
    const struct {
        const char* name;
        bool range;
    } cases[] = {{"Save Range", true}, {"Each Frame", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameWindow w;
        w.open(damaged, "DAMAGED");
        w.show(100, 0.2f);
        if (c.range) {
            w.commands().markIn->trigger();
            w.show(420, 0.84f);
            w.commands().markOut->trigger();
            w.commands().saveRange->trigger();
        } else {
            w.commands().eachFrame->trigger();
            w.show(420, 0.84f);
            w.commands().eachFrame->trigger();
        }
        ASSERT_TRUE(w.jobsDone());
        Pump(100);
        const QList<SavedImage> images = ReadSavedImages(w.images());
        ASSERT_FALSE(images.isEmpty());
        const QString missing = MissingFrames(images, 100, 420);
        ASSERT_FALSE(missing.isEmpty()) << "the damage costs frames";
        EXPECT_EQ(images.first().frame, 100) << "the frames before the gap are saved";
        EXPECT_EQ(images.last().frame, 420) << "and the frames after it";
        for (const SavedImage& image : images)
            EXPECT_TRUE(image.pixels < 0 || image.pixels == image.frame) << "each under its own number";
        ASSERT_EQ(w.recorder.messages.size(), 1) << "said once";
        EXPECT_EQ(w.recorder.messages[0].text, text("214").arg(missing, "1"));
        EXPECT_EQ(w.recorder.messages[0].icon, MsgIcon::Warning);
    }
}

TEST(FrameCommands, AnotherDiscOrTheWindowsEndSaysOnceHowManyFramesWereNotSaved)
{
    const struct {
        const char* name;
        std::function<void(FrameWindow&)> end;
    } cases[] = {
        {"another disc", [](FrameWindow& w) { w.open(kFixtures + "/wide.iso", "WIDE"); }},
        {"the window's end", [](FrameWindow& w) { w.form.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameWindow w;
        w.open();
        const QString folder = w.images();
        // A range, and Each Frame queued behind it.
        StartSlowRange(w);
        w.show(300, 0.6f);
        w.commands().eachFrame->trigger();
        w.show(340, 0.68f);
        ASSERT_TRUE(WaitFor([&] { return w.range().Job() && w.range().Job()->Progress().saved >= 3; }));
        c.end(w);
        ASSERT_TRUE(WaitFor([&] { return !w.recorder.messages.isEmpty(); }, 60000));
        ASSERT_TRUE(!w.form || w.player->writer.waitForDone(60000));
        Pump(100);
        const QList<SavedImage> images = ReadSavedImages(folder);
        EXPECT_EQ(CheckRun(images, 0).toStdString(), "") << "what was saved is the range's start, whole";
        const qint64 promised = 300 + 41; // the range, and Each Frame from 300 to 340
        ASSERT_EQ(w.recorder.messages.size(), 1) << "one message for both jobs";
        EXPECT_EQ(w.recorder.messages[0].text, text("213").arg(promised - images.size()));
    }
}

// An end by signal may have nobody there to answer a message: the same words
// go to standard error, and no message holds up the program's end.
TEST(FrameCommands, AnEndBySignalTellsOnStandardErrorInsteadOfAMessage)
{
    FrameWindow w;
    w.open();
    const QString folder = w.images();
    StartSlowRange(w);
    ASSERT_TRUE(WaitFor([&] { return w.range().Job() && w.range().Job()->Progress().saved >= 3; }));

    QTemporaryDir dir;
    const QString errPath = dir.filePath("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int err = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    ::dup2(err, 2);
    w.commands().jobs->Close(framelift::FrameJobQueue::Words::OnStandardError);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(err);
    w.form.reset();
    Pump(100);

    EXPECT_TRUE(w.recorder.messages.isEmpty()) << "no message box at an end by signal";
    QFile said(errPath);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    const QList<SavedImage> images = ReadSavedImages(folder);
    ASSERT_LT(images.size(), 300) << "the range was cut short";
    EXPECT_EQ(QString::fromUtf8(said.readAll()).trimmed(),
              QStringLiteral("framelift: ") + text("213").arg(300 - images.size()));
}

TEST(FrameCommands, SaveRangeRefusesWithoutAProperRange)
{
    const struct {
        const char* name;
        std::function<void(FrameWindow&)> marks;
        const char* key;
    } cases[] = {
        {"no marks", [](FrameWindow&) {}, "159"},
        {"only In", [](FrameWindow& w) { w.show(40); w.commands().markIn->trigger(); }, "159"},
        {"only Out", [](FrameWindow& w) { w.show(40); w.commands().markOut->trigger(); }, "159"},
        {"Out before In",
         [](FrameWindow& w) {
             w.show(50);
             w.commands().markIn->trigger();
             w.show(20);
             w.commands().markOut->trigger();
         },
         "160"},
        {"In and Out in different titles",
         [](FrameWindow& w) {
             w.show(20);
             w.commands().markIn->trigger();
             w.player->shownTitle = 2;
             w.show(50);
             w.commands().markOut->trigger();
         },
         "161"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameWindow w;
        w.open();
        c.marks(w);
        w.commands().saveRange->trigger();
        ASSERT_EQ(w.recorder.messages.size(), 1);
        EXPECT_EQ(w.recorder.messages[0].text, text(c.key));
        EXPECT_EQ(w.range().Job(), nullptr);
        EXPECT_EQ(w.range().Dialog(), nullptr);
        Pump(50);
        EXPECT_TRUE(ReadSavedImages(w.images()).isEmpty()) << "nothing saved";
    }

    // A mark needs a frame of a title on screen.
    FrameWindow w;
    w.open();
    w.player->shownFrame = -1; // a menu
    w.commands().markIn->trigger();
    ASSERT_EQ(w.recorder.messages.size(), 1);
    EXPECT_EQ(w.recorder.messages[0].text, text("162"));
    EXPECT_FALSE(w.range().In());
}

TEST(FrameCommands, SaveRangeSavesInToOutWithItsDialogAndPlaybackGoesOn)
{
    FrameWindow w;
    w.open();
    w.show(260, 0.52f);
    w.commands().markIn->trigger();
    auto* stage = static_cast<StageWidget*>(w.player->stageWidget());
    EXPECT_EQ(stage->notice(), "Mark In 00:00:10:10");
    w.show(299, 0.6f);
    w.commands().markOut->trigger();
    EXPECT_EQ(stage->notice(), "Mark Out 00:00:11:24");
    const int callsBefore = w.player->calls.size();
    w.commands().saveRange->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    RangeDialog& d = *w.range().Dialog();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isModal()) << "the window goes on";
    EXPECT_EQ(d.windowTitle(), "Save Range");
    EXPECT_EQ(d.rangeLabel->text(), "Frames 00:00:10:10 to 00:00:11:24 of title 1");
    EXPECT_EQ(d.bar->maximum(), 40);
    EXPECT_EQ(d.cancelButton->text(), "&Cancel");
    ASSERT_TRUE(w.jobsDone());
    Pump(50);
    EXPECT_EQ(w.range().Dialog(), nullptr) << "it closes itself when done";
    const QList<SavedImage> images = ReadSavedImages(w.images());
    ASSERT_EQ(images.size(), 40);
    EXPECT_EQ(CheckRun(images, 260), "");
    EXPECT_EQ(images.first().chapter, 3);
    EXPECT_TRUE(w.recorder.messages.isEmpty());
    EXPECT_EQ(w.player->calls.mid(callsBefore).filter(QRegularExpression("Stop|Pause|Clear|SetPlayPosition")),
              QStringList())
        << "playback is left alone";
    EXPECT_TRUE(w.player->IsPlaying());
}

TEST(FrameCommands, EscCancelsTheRangeAndOnlyWholeImagesStay)
{
    FrameWindow w;
    w.open();
    w.player->writer.setByteBudget(1); // one frame at a time, so the range takes a while
    w.show(0, 0.0f);
    w.commands().markIn->trigger();
    w.show(499, 0.99f);
    w.commands().markOut->trigger();
    w.commands().saveRange->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return w.range().Job() && w.range().Job()->Progress().saved >= 5; }));
    QTest::keyClick(w.range().Dialog(), Qt::Key_Escape);
    Pump(20);
    EXPECT_EQ(w.range().Dialog(), nullptr) << "Esc closes it";
    ASSERT_TRUE(w.jobsDone());
    const QList<SavedImage> images = ReadSavedImages(w.images());
    EXPECT_GE(images.size(), 5);
    EXPECT_LT(images.size(), 450) << "it stopped on Esc";
    EXPECT_EQ(CheckRun(images, 0), "");
    EXPECT_EQ(StrayFiles(w.images(), "IMG_"), QStringList());
    // A cancel ends the range early: one message says how many frames were not saved.
    Pump(50);
    ASSERT_EQ(w.recorder.messages.size(), 1);
    EXPECT_EQ(w.recorder.messages[0].text, text("213").arg(500 - images.size()));
    EXPECT_EQ(w.recorder.messages[0].icon, MsgIcon::Information);
}

TEST(FrameCommands, MarksAreDrawnOverTheBarAndGoWhenAnotherDiscOpens)
{
    FrameWindow w;
    w.form->show();
    w.open();
    ProgressMarks* marks = w.range().marks;
    QProgressBar* bar = w.form->movieProgress;
    EXPECT_EQ(marks->parentWidget(), bar);
    EXPECT_FALSE(marks->isVisible());
    w.show(125, 0.25f);
    w.commands().markIn->trigger();
    w.show(375, 0.75f);
    w.commands().markOut->trigger();
    EXPECT_TRUE(marks->isVisible());
    EXPECT_EQ(marks->geometry(), bar->rect());
    ASSERT_TRUE(marks->In() && marks->Out());
    EXPECT_DOUBLE_EQ(*marks->In(), 0.25);
    EXPECT_DOUBLE_EQ(*marks->Out(), 0.75);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    // Drawn where the bar puts those positions.
    const QImage drawn = bar->grab().toImage();
    const int inX = ProgressMarks::XOf(0.25, bar->width()), outX = ProgressMarks::XOf(0.75, bar->width());
    const int y = bar->height() - 2;
    EXPECT_EQ(QColor(drawn.pixel(inX, y)), ProgressMarks::InColour);
    EXPECT_EQ(QColor(drawn.pixel(outX, y)), ProgressMarks::OutColour);
    EXPECT_NE(QColor(drawn.pixel((inX + outX) / 2, y)), ProgressMarks::InColour);

    // Clicks still reach the bar, and seek.
    const QPoint middle = bar->mapTo(w.form->client, bar->rect().center());
    EXPECT_EQ(w.form->client->childAt(middle), bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    const QString seek = w.player->calls.last();
    ASSERT_TRUE(seek.startsWith("SetPlayPosition(")) << seek.toStdString();
    EXPECT_NEAR(seek.mid(16).chopped(1).toDouble(), 0.5, 0.01);

    // Reopened after Options (the same disc): the marks stay.
    w.form->transport().Reload();
    EXPECT_TRUE(w.range().In() && w.range().Out());
    // Another disc: they go.
    w.open(kFixtures + "/wide.iso", "WIDE");
    EXPECT_FALSE(w.range().In());
    EXPECT_FALSE(w.range().Out());
    EXPECT_FALSE(marks->isVisible());
}

TEST(FrameCommands, AnEncryptedDiscIsSaidOnceAndPlaybackIsLeftAlone)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(CopyScrambled(kFixtures + "/movie", scratch.filePath("scrambled")));
    FrameWindow w;
    w.open(scratch.filePath("scrambled"), "SCRAMBLED");
    w.show(10);
    const int callsBefore = w.player->calls.size();

    w.commands().eachFrameButton->click();
    ASSERT_TRUE(WaitFor([&] { return !w.recorder.messages.isEmpty(); }));
    EXPECT_FALSE(w.eachFrame().On());
    w.commands().markIn->trigger();
    w.show(20);
    w.commands().markOut->trigger();
    w.commands().saveRange->trigger();
    ASSERT_TRUE(WaitFor([&] { return w.recorder.messages.size() == 2; }));
    ASSERT_TRUE(w.jobsDone());
    Pump(100);
    ASSERT_EQ(w.recorder.messages.size(), 2) << "one message for each command";
    for (const RecordedMessage& m : w.recorder.messages) {
        EXPECT_EQ(m.text, text("101"));
        EXPECT_EQ(m.icon, MsgIcon::Critical);
    }
    EXPECT_EQ(w.range().Dialog(), nullptr);
    EXPECT_EQ(w.player->calls.mid(callsBefore).filter(QRegularExpression("Stop|Pause|Clear|SetPlayPosition")),
              QStringList());
    EXPECT_TRUE(w.player->IsPlaying());
    EXPECT_TRUE(ReadSavedImages(w.images()).isEmpty());
}

namespace {

// A failed write during Each Frame or a range, in a run of its own (as the
// user "nobody" when the tests run as root, with a small real disk).
struct Fault {
    const char* name;
    bool range;      // Save Range; otherwise Each Frame
    bool needsDisk;
    std::function<void(FrameWindow&)> setup;
    const char* reason; // the key of the reason the message gives
    std::function<void(FrameWindow&)> cure;
};

constexpr qint64 kDiskBytes = 1 << 20; // some sixty of the test disc's images

void runFault(const Fault& f, const QString& disks)
{
    SCOPED_TRACE(f.name);
    FrameWindow w(f.needsDisk ? disks + u'/' + (f.range ? "range" : "eachframe") : QString());
    w.open();
    f.setup(w); // the image folder is named after the disc
    w.show(0, 0.0f);
    if (f.range) {
        w.commands().markIn->trigger();
        w.show(499, 0.99f);
        w.commands().markOut->trigger();
        w.commands().saveRange->trigger();
    } else {
        w.commands().eachFrameButton->click();
        w.show(499, 0.99f); // the picture runs ahead: the disk fills while Each Frame is on
    }
    ASSERT_TRUE(WaitFor([&] { return !w.recorder.messages.isEmpty(); }, 60000));
    ASSERT_TRUE(w.jobsDone());
    Pump(200);
    ASSERT_EQ(w.recorder.messages.size(), 1) << "one message, no flood";
    const RecordedMessage& m = w.recorder.messages[0];
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.text, text("110") + "\n" + text("111") + " " + w.images() + "\n" + text(f.reason));
    EXPECT_FALSE(w.eachFrame().On()) << "the capture stopped";
    EXPECT_EQ(w.range().Dialog(), nullptr);
    EXPECT_EQ(w.folder.read("errorlog.txt").count("Capture stopped"), 1) << "one line in the error log";
    const QList<SavedImage> images = ReadSavedImages(w.images());
    EXPECT_EQ(CheckRun(images, 0), "") << "what was saved is the stretch's start, whole";
    EXPECT_EQ(StrayFiles(w.images(), "IMG_"), QStringList()) << "no partial or temporary file";
    EXPECT_LT(images.size(), 450);

    // Once the cause is gone, a range saves again without a restart.
    f.cure(w);
    w.show(100, 0.2f);
    w.commands().markIn->trigger();
    w.show(104, 0.21f);
    w.commands().markOut->trigger();
    w.commands().saveRange->trigger();
    ASSERT_TRUE(w.jobsDone());
    const QList<SavedImage> after = ReadSavedImages(w.images());
    ASSERT_GE(after.size(), 5);
    EXPECT_EQ(CheckRun(after.mid(after.size() - 5), 100), "");
    EXPECT_EQ(w.recorder.messages.size(), 1);
}

const Fault kFaults[] = {
    {"disk full during Each Frame", false, true, [](FrameWindow&) {}, "112",
     [](FrameWindow& w) { QDir(w.images()).removeRecursively(); }},
    {"disk full during a range", true, true, [](FrameWindow&) {}, "112",
     [](FrameWindow& w) { QDir(w.images()).removeRecursively(); }},
    {"read-only image folder during Each Frame", false, false,
     [](FrameWindow& w) {
         QDir().mkpath(w.images());
         ::chmod(QFile::encodeName(w.images()).constData(), 0555);
     },
     "113", [](FrameWindow& w) { ::chmod(QFile::encodeName(w.images()).constData(), 0755); }},
    {"read-only image folder during a range", true, false,
     [](FrameWindow& w) {
         QDir().mkpath(w.images());
         ::chmod(QFile::encodeName(w.images()).constData(), 0555);
     },
     "113", [](FrameWindow& w) { ::chmod(QFile::encodeName(w.images()).constData(), 0755); }},
};

} // namespace

TEST(FrameCommands, AFailedWriteStopsTheCaptureWithOneMessageAndCaptureWorksAgain)
{
    if (InChildRun()) {
        const QString disks = qEnvironmentVariable("FRAMELIFT_FAULT_DISKS");
        for (const Fault& f : kFaults) {
            if (f.needsDisk && disks.isEmpty()) {
                SkipRow(QString::fromUtf8(f.name) + ": no small disk to fill ("
                        + qEnvironmentVariable("FRAMELIFT_NO_DISKS") + ")");
                continue;
            }
            runFault(f, disks);
        }
        return;
    }
    QTemporaryDir base(QStringLiteral("/tmp/framelift-framefaults-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    ChildRun how;
    how.tmpfsBytes = kDiskBytes;
    ExpectChildRunPassed(RunCurrentTestAgainOnSmallDisks(how, base.path(), {"eachframe", "range"}));
}

// Save Shot Stills and Save Chapter Stills on the disc of shots cut at known
// frames: the Save Range dialog shows the scan, then the stills; each still
// is a steady, lit frame of its shot or chapter; a cancel says how many
// stills were not saved; without a title on screen the user is told.
TEST(FrameCommands, ShotAndChapterStillsGoThroughTheRangeDialog)
{
    const struct {
        qint64 first, last;
    } good[] = {{0, 99}, {160, 199}, {225, 299}, {300, 374}, {425, 499}}; // see make-shots-disc
    auto isGood = [&](qint64 f) {
        return std::any_of(std::begin(good), std::end(good), [f](const auto& g) { return f >= g.first && f <= g.last; });
    };
    FrameWindow w;
    w.open(kFixtures + "/shots.iso", "SHOTS");
    EXPECT_EQ(w.commands().saveShotStills->text(), "Save Shot Stills");
    EXPECT_EQ(w.commands().saveChapterStills->text(), "Save Chapter Stills");
    EXPECT_TRUE(w.form->editMenu->actions().contains(w.commands().saveShotStills));
    EXPECT_TRUE(w.form->editMenu->actions().contains(w.commands().saveChapterStills));
    w.show(120, 0.24f);

    w.commands().saveShotStills->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    EXPECT_EQ(w.range().Dialog()->rangeLabel->text(), "Stills of the shots of title 1");
    ASSERT_TRUE(w.jobsDone());
    QList<SavedImage> images = ReadSavedImages(w.images());
    ASSERT_EQ(images.size(), 5);
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].pixels, images[i].frame) << images[i].name.toStdString();
        EXPECT_TRUE(images[i].frame >= good[i].first && images[i].frame <= good[i].last) << images[i].frame;
        EXPECT_EQ(images[i].disc, "SHOTS");
    }

    w.commands().saveChapterStills->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    EXPECT_EQ(w.range().Dialog()->rangeLabel->text(), "Stills of the chapters of title 1");
    ASSERT_TRUE(w.jobsDone());
    images = ReadSavedImages(w.images());
    ASSERT_EQ(images.size(), 8);
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(images[i].chapter, i - 4);
        EXPECT_EQ(images[i].pixels, images[i].frame);
        EXPECT_TRUE(isGood(images[i].frame)) << images[i].frame;
    }
    Pump(50);
    EXPECT_TRUE(w.recorder.messages.isEmpty());

    // Cancelled once the stills save: the user hears how many were not saved.
    w.player->writer.setByteBudget(1);
    w.commands().saveShotStills->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return w.range().Job() && w.range().Job()->Progress().saved >= 1; }));
    QTest::keyClick(w.range().Dialog(), Qt::Key_Escape);
    ASSERT_TRUE(w.jobsDone());
    Pump(50);
    const qint64 saved = ReadSavedImages(w.images()).size() - 8;
    ASSERT_EQ(w.recorder.messages.size(), saved < 5 ? 1 : 0);
    if (saved < 5) {
        EXPECT_EQ(w.recorder.messages[0].text, text("213").arg(5 - saved));
    }

    // No frame of a title on screen: told, nothing queued.
    w.recorder.messages.clear();
    w.player->shownFrame = -1;
    w.commands().saveChapterStills->trigger();
    ASSERT_EQ(w.recorder.messages.size(), 1);
    EXPECT_EQ(w.recorder.messages[0].text, text("162"));
    EXPECT_EQ(w.range().Job(), nullptr);
}

// Cancelled while the title is still being scanned: the user hears it in
// the words of a cancelled range, never nothing.
TEST(FrameCommands, StillsCancelledDuringTheScanAreTold)
{
    FrameWindow w;
    w.open(kFixtures + "/shots.iso", "SHOTS");
    w.show(120, 0.24f);
    w.commands().saveShotStills->trigger();
    ASSERT_NE(w.range().Dialog(), nullptr);
    bool scanning = false;
    ASSERT_TRUE(WaitFor([&] {
        scanning = w.range().Job() && w.range().Job()->Progress().scanned >= 0;
        return scanning || !w.range().Job();
    }));
    if (!scanning)
        GTEST_SKIP() << "the scan ended before it was seen running";
    QTest::keyClick(w.range().Dialog(), Qt::Key_Escape);
    ASSERT_TRUE(w.jobsDone());
    Pump(50);
    const qint64 saved = ReadSavedImages(w.images()).size();
    if (saved > 0)
        GTEST_SKIP() << "the scan ended before the cancel reached it";
    ASSERT_EQ(w.recorder.messages.size(), 1) << "a cancel nobody was told of";
    const QString said = w.recorder.messages[0].text;
    const QString words = text("213");
    ASSERT_TRUE(words.contains("%1"));
    EXPECT_TRUE(said.startsWith(words.left(words.indexOf("%1")))) << said.toStdString();
    EXPECT_GE(said.mid(words.indexOf("%1")).toLongLong(), 1) << said.toStdString();
}

// File > Contact Sheet...: a dialog for the title shown that makes the sheet
// on its own thread, shows it, makes it again when a choice changes, and
// saves it where asked; without a title on screen the user is told.
TEST(FrameCommands, TheContactSheetDialogPreviewsAndSavesTheTitlesSheet)
{
    FrameWindow w;
    w.open();
    ContactSheetCommand& c = *w.form->contactSheet;
    EXPECT_EQ(c.action->text(), "Contact Sheet...");
    EXPECT_TRUE(w.form->fileMenu->actions().contains(c.action));

    w.player->shownFrame = -1; // a menu
    c.action->trigger();
    ASSERT_EQ(w.recorder.messages.size(), 1);
    EXPECT_EQ(w.recorder.messages[0].text, text("162"));
    EXPECT_EQ(c.Dialog(), nullptr);

    w.show(40, 0.1f);
    c.action->trigger();
    ASSERT_NE(c.Dialog(), nullptr);
    ContactSheetDialog& d = *c.Dialog();
    EXPECT_FALSE(d.isModal()) << "the window goes on";
    EXPECT_EQ(d.windowTitle(), "Contact Sheet");
    ASSERT_TRUE(WaitFor([&] { return d.Sheet().ok(); }, 60000));
    EXPECT_EQ(d.Sheet().frames, EvenFrames(500, 20));
    EXPECT_FALSE(d.preview->pixmap().isNull());
    EXPECT_TRUE(d.saveButton->isEnabled());

    d.columns->setValue(2);
    d.rows->setValue(1);
    EXPECT_FALSE(d.saveButton->isEnabled()) << "nothing to save while the sheet is made again";
    ASSERT_TRUE(WaitFor([&] { return d.Sheet().ok(); }, 60000));
    EXPECT_EQ(d.Sheet().frames, EvenFrames(500, 2));
    const QString file = w.folder.file("sheets/two.jpg");
    ASSERT_TRUE(d.SaveTo(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(MetadataValue(ReadImageMetadata(bytes), "Framelift Frames"), "125 375");
    EXPECT_EQ(QImage::fromData(bytes).size(), d.Sheet().image.size());
    EXPECT_TRUE(w.recorder.messages.size() == 1) << "only the first refusal was said";

    // Asked again, the same dialog comes to the front; closing it while a
    // sheet is being made stops its thread.
    c.action->trigger();
    EXPECT_EQ(c.Dialog(), &d);
    d.tiles->setCurrentIndex(1);
    Pump(400);
    d.close();
    EXPECT_TRUE(WaitFor([&] { return c.Dialog() == nullptr; }, 10000));
}
