// Transport rules, the movie timer's states, opening a disc and the capture
// modes, driven with the recording player and real (offscreen) widgets.
#include "fakeplayer.h"
#include "recordingui.h"
#include "tempfolder.h"
#include "transportrig.h"

#include "playback/snapshotoptions.h"
#include "playback/transport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace framelift;
using namespace framelift::test;

namespace {

using Rig = TransportRig<>;

} // namespace

// Each case is a count of seconds and the text it must give; 3725 is 1 h, 2 min and 5 s, which
// gives "01:02:05". The hour field does not wrap at 24, and it widens past two digits: 360000 s is
// 100 hours, which gives "100:00:00".
TEST(FormatDuration, Examples)
{
    const struct { int seconds; const char* text; } cases[] = {
        {0, "00:00:00"}, {9, "00:00:09"}, {10, "00:00:10"}, {605, "00:10:05"}, {3725, "01:02:05"},
        {5400, "01:30:00"}, {7199, "01:59:59"}, {360000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// The options come back as five entries in a fixed order: prefix, path, format, sequential
// numbering and no preview. The test can therefore check single entries by index.
TEST(SnapshotOptions, BuiltFromSettings)
{
    Settings s;
    s.SnapshotPath = "/media/pictures";
    s.SnapshotPrefix = "IMG_";
    // The folder is SnapshotPath, a slash, the label and " Images". "/media/pictures" with "MOVIE"
    // gives "/media/pictures/MOVIE Images". PNG is the format when ImageFormat is left unset.
    EXPECT_EQ(BuildSnapshotOptions(s, "MOVIE"), (QStringList{"snapshot-prefix=IMG_", "snapshot-path=/media/pictures/MOVIE Images",
                                                   "snapshot-format=PNG", "snapshot-sequential", "no-snapshot-preview"}));
    s.ImageFormat = ImageFormat::Jpeg;
    // The path is joined as it is given, with no trimming. A trailing slash plus the added one
    // gives "//", and an empty label leaves the folder named " Images".
    s.SnapshotPath = "/media/pictures/";
    const QStringList o = BuildSnapshotOptions(s, QString());
    EXPECT_EQ(o[1], "snapshot-path=/media/pictures// Images");
    EXPECT_EQ(o[2], "snapshot-format=JPG");
}

// Each label is turned into a folder name, and the folder is then resolved under a real temporary
// root. Separators, tabs, newlines and NUL become "_". Invalid UTF-8 is already a replacement
// character once QString::fromUtf8 has read it. "." and ".." stay, but the " Images" suffix makes
// them ordinary names.
TEST(SnapshotOptions, LabelNeverLeavesTheSnapshotFolder)
{
    const struct { QString label; QString folder; } cases[] = {
        {"MOVIE", "MOVIE Images"},
        {"../../x", ".._.._x Images"},
        {"a/b", "a_b Images"},
        {".", ". Images"},
        {"..", ".. Images"},
        {QString("tab\there\nnl"), "tab_here_nl Images"},
        {QString(QChar(0)) + "z", "_z Images"},
        {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9 Images")},
        {QString::fromUtf8("bad\xff"), QString::fromUtf8("bad\xef\xbf\xbd Images")},
        {"", " Images"},
    };
    TempFolder root;
    for (const auto& c : cases) {
        const QString name = ImageFolderName(c.label);
        EXPECT_EQ(name, c.folder) << c.label.toStdString();
        Settings s;
        s.SnapshotPath = root.path();
        // absolutePath() is the directory that holds the image folder. Comparing it, after
        // cleanPath, with the root shows that no label climbs out of the snapshot path or nests
        // deeper.
        const QFileInfo made(ImageFolderPath(s, c.label));
        EXPECT_EQ(QDir::cleanPath(made.absolutePath()), QDir::cleanPath(root.path())) << c.label.toStdString();
    }
}

// The rig starts with every media button and the Edit menu off, while mute and volume stay on.
// Switching on also switches on a menu item that was off, as continuousSnapshots shows. Switching
// off leaves menu items untouched.
TEST(Transport, MediaControlsSwitchTogether)
{
    Rig r;
    for (auto* b : r.buttons)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(r.editMenu->isEnabled());
    EXPECT_TRUE(r.c.muteStatus->isEnabled());
    EXPECT_TRUE(r.c.volumeSlider->isEnabled());
    r.c.continuousSnapshots->setEnabled(false);
    r.t->SetMediaControlsEnabled(true);
    for (auto* b : r.buttons)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(r.editMenu->isEnabled());
    EXPECT_TRUE(r.c.continuousSnapshots->isEnabled());
    r.c.timedSnapshots->setEnabled(true);
    r.t->SetMediaControlsEnabled(false);
    EXPECT_TRUE(r.c.timedSnapshots->isEnabled()) << "menu items are left as they are when disabling";
}

// A single MovieTick reads the fake player and moves the window through idle, loading, playing,
// paused, end of title and idle. Each block sets the player and then checks the cover, the Full
// Screen button, the time label and the bar.
TEST(Transport, MovieTimerStates)
{
    Rig r;
    // Idle: nothing changes, the cover shows.
    r.c.logoHide->hide();
    r.t->MovieTick();
    EXPECT_FALSE(r.c.logoHide->isHidden());
    EXPECT_FALSE(r.c.fullScreenButton->isEnabled());

    // Loading: the player has an item but does not play yet.
    r.c.timeElapsed->setText("LOADING...");
    // An item at position 0 that is not playing counts as loading. The tick leaves the label's
    // text and the cover as they were.
    r.player.load(0.0f, false);
    r.t->MovieTick();
    EXPECT_EQ(r.c.timeElapsed->text(), "LOADING...");
    EXPECT_FALSE(r.c.logoHide->isHidden());
    EXPECT_FALSE(r.c.fullScreenButton->isEnabled());

    // Playing: times, controls on, cover off, bar follows.
    r.player.load(0.5f, true, 605, 5400);
    r.t->MovieTick();
    EXPECT_EQ(r.c.timeElapsed->text(), "00:10:05 / 01:30:00");
    EXPECT_TRUE(r.c.logoHide->isHidden());
    EXPECT_TRUE(r.c.fullScreenButton->isEnabled());
    // The bar is the position times 100, so 0.5 gives 50. The label shows elapsed and total, 605 s
    // and 5400 s.
    EXPECT_EQ(r.c.movieProgress->value(), 50);

    // Paused: the bar follows the position, the label keeps the last times.
    r.player.playing = false;
    r.player.position = 0.75f;
    r.player.elapsed = 700;
    // While paused, only the bar follows the position: 0.75 gives 75. The new elapsed value of 700
    // s does not reach the label.
    r.t->MovieTick();
    EXPECT_EQ(r.c.movieProgress->value(), 75);
    EXPECT_EQ(r.c.timeElapsed->text(), "00:10:05 / 01:30:00");
    EXPECT_TRUE(r.c.fullScreenButton->isEnabled());

    // End of the title, then idle again.
    r.player.position = 1.0f;
    r.t->MovieTick();
    EXPECT_EQ(r.c.movieProgress->value(), 100);
    // A position of -1 is read as nothing loaded. The tick clears the bar and the label, switches
    // the controls off and shows the cover again.
    r.player.position = -1.0f;
    r.t->MovieTick();
    EXPECT_FALSE(r.c.fullScreenButton->isEnabled());
    EXPECT_EQ(r.c.movieProgress->value(), 0);
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    EXPECT_FALSE(r.c.logoHide->isHidden());
}

// These are the command rules against the fake player's call log. Play needs an item and is
// ignored while already playing. Pause and the skips do nothing while paused. Stop always sends
// StopPlayback followed by ClearItems.
TEST(Transport, PlayPauseStopRules)
{
    Rig r;
    r.t->Play();
    EXPECT_TRUE(r.player.calls.isEmpty()) << "no item: Play does nothing";

    r.player.load(0.0f, false);
    r.t->Play();
    EXPECT_EQ(r.player.calls, QStringList{"StartPlayback"});
    EXPECT_EQ(r.c.timeElapsed->text(), "LOADING...") << "controls off: Play shows the loading text";
    EXPECT_TRUE(r.recorder.waits.isEmpty()) << "the window never waits on the player";

    r.player.calls.clear();
    r.t->Play();
    EXPECT_TRUE(r.player.calls.isEmpty()) << "already playing";

    // This tick sees the player playing and switches the media controls on. That is why the later
    // Play keeps the times label instead of writing the loading text.
    r.t->MovieTick();
    r.t->Pause();
    EXPECT_EQ(r.player.calls, QStringList{"PausePlayback"});
    r.t->Pause();
    EXPECT_EQ(r.player.calls.size(), 1) << "pause while paused does nothing";
    r.t->Rewind();
    r.t->FastForward();
    EXPECT_EQ(r.player.calls.size(), 1) << "skips do nothing while paused";
    r.t->Play();
    EXPECT_EQ(r.player.calls.last(), "StartPlayback");
    EXPECT_EQ(r.c.timeElapsed->text(), "00:00:00 / 00:00:20") << "controls on: Play keeps the times";
    r.t->Rewind();
    r.t->FastForward();
    // mid(2) skips the earlier PausePlayback and StartPlayback. The skips step one second back and
    // one second forward.
    EXPECT_EQ(r.player.calls.mid(2), (QStringList{"SkipSeconds(-1)", "SkipSeconds(1)"}));

    r.player.calls.clear();
    r.t->Stop();
    EXPECT_EQ(r.player.calls, (QStringList{"StopPlayback", "ClearItems"}));
    EXPECT_EQ(r.c.movieProgress->value(), 0);
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    EXPECT_TRUE(r.recorder.waits.isEmpty()) << "Stop does not wait either";
}

// Stop is ignored entirely while an item is loading. With nothing loaded, it sends no command but
// still resets the bar and the label.
TEST(Transport, StopWhileLoadingOrIdle)
{
    Rig r;
    r.player.load(0.3f, false);
    r.t->Play(); // the media controls are off: Play shows the loading text
    ASSERT_EQ(r.c.timeElapsed->text(), "LOADING...");
    r.player.calls.clear();
    r.c.movieProgress->setValue(30);
    r.t->Stop();
    EXPECT_TRUE(r.player.calls.isEmpty());
    EXPECT_EQ(r.c.movieProgress->value(), 30) << "not even the bar is cleared while loading";

    Rig idle;
    idle.c.movieProgress->setValue(40);
    idle.c.timeElapsed->setText("00:00:01 / 00:00:20");
    idle.t->Stop();
    EXPECT_TRUE(idle.player.calls.isEmpty()) << "nothing loaded: no command to the player";
    EXPECT_EQ(idle.c.movieProgress->value(), 0);
    EXPECT_EQ(idle.c.timeElapsed->text(), "");
}

// Mute sends SwitchMute and sets the status text to "V". A volume change while muted first sends a
// second SwitchMute, which sets "U", and then sends the volume. A further change adds only one
// call.
TEST(Transport, MuteAndVolume)
{
    Rig r;
    r.t->Mute();
    EXPECT_EQ(r.c.muteStatus->text(), "V");
    r.c.volumeSlider->setValue(80);
    r.t->VolumeChanged();
    EXPECT_EQ(r.c.muteStatus->text(), "U") << "dragging while muted unmutes first";
    EXPECT_EQ(r.player.calls, (QStringList{"SwitchMute", "SwitchMute", "SetSoundVolume(80)"}));
    r.t->VolumeChanged();
    EXPECT_EQ(r.player.calls.size(), 4) << "no further unmute while sound is on";
}

TEST(Transport, SeekOnTheBar)
{
    // The seek position is x divided by width, so 216/432 gives SetPlayPosition(0.5). Nothing is
    // sent for a right click, when no item is loaded, or when the width is 0, which avoids
    // dividing by zero.
    const struct { int button; double x; double width; bool loaded; const char* call; } cases[] = {
        {Qt::LeftButton, 216, 432, true, "SetPlayPosition(0.5)"},
        {Qt::LeftButton, 0, 432, true, "SetPlayPosition(0)"},
        {Qt::RightButton, 216, 432, true, nullptr},
        {Qt::LeftButton, 216, 432, false, nullptr},
        {Qt::LeftButton, 10, 0, true, nullptr},
    };
    for (const auto& c : cases) {
        Rig r;
        if (c.loaded)
            r.player.load(0.1f, false); // paused: seeking still works
        r.t->Seek(c.button, c.x, c.width);
        EXPECT_EQ(r.player.calls, c.call ? QStringList{c.call} : QStringList{}) << c.x << " " << c.button;
    }
}

// A first open clears the list, adds the drive's item and starts playback, with no wait. It
// records the disc and its label in the state and passes five snapshot options built with the
// label. The label shows the loading text and the cover stays up until a tick sees playback.
TEST(Transport, OpenSequence)
{
    Rig r;
    EXPECT_FALSE(r.t->state().HasDisc());
    EXPECT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    EXPECT_EQ(r.player.calls, (QStringList{"ClearItems", "AddMediaItem(dvd:///dev/sr0,2,0)", "StartPlayback"}));
    EXPECT_TRUE(r.recorder.waits.isEmpty()) << "the window never waits on the player";
    EXPECT_EQ(r.t->state().disc().path, "/dev/sr0");
    EXPECT_EQ(r.t->state().discLabel(), "MOVIE");
    EXPECT_EQ(r.player.lastOptions[1], "snapshot-path=" + r.settings.SnapshotPath + "/MOVIE Images");
    EXPECT_EQ(r.player.lastOptions.size(), 5);
    EXPECT_EQ(r.c.timeElapsed->text(), "LOADING...");
    EXPECT_FALSE(r.c.logoHide->isHidden());
    r.t->MovieTick();
    EXPECT_TRUE(r.c.fullScreenButton->isEnabled());

    // Another disc while one plays: stopped, emptied, loaded anew.
    r.player.calls.clear();
    EXPECT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr1"), "OTHER"));
    // With a disc already playing, the open first runs Stop, which sends StopPlayback and
    // ClearItems. It then runs its own ClearItems, add and start sequence, so ClearItems appears
    // twice.
    EXPECT_EQ(r.player.calls, (QStringList{"StopPlayback", "ClearItems", "ClearItems", "AddMediaItem(dvd:///dev/sr1,2,0)", "StartPlayback"}));
}

TEST(Transport, OpenFailurePath)
{
    Rig r;
    // The thrown failure aborts the open. Nothing more is sent, the label is emptied, and exactly
    // one critical message is shown.
    r.player.failNext = true; // ClearItems throws
    EXPECT_FALSE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    ASSERT_EQ(r.recorder.messages.size(), 1);
    EXPECT_EQ(r.recorder.messages[0].text, "Please insert a valid DVD.");
    EXPECT_EQ(r.recorder.messages[0].title, "") << "the program's own title";
    EXPECT_EQ(r.recorder.messages[0].icon, MsgIcon::Critical);
}

// A loading item that the player marks as failed, not playing and at position -1, is handled by
// the tick through the same failure path as a failed open. Clearing the failed item is what keeps
// the second tick from repeating the message.
TEST(Transport, UnplayableMediaWhileLoadingEndsInTheFailurePath)
{
    Rig r;
    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    r.player.playing = false;
    r.player.position = -1;
    r.player.failed = true;
    r.t->MovieTick();
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    ASSERT_EQ(r.recorder.messages.size(), 1);
    EXPECT_EQ(r.recorder.messages[0].text, "Please insert a valid DVD.");
    EXPECT_FALSE(r.player.failed) << "the failed item is cleared";
    r.t->MovieTick();
    EXPECT_EQ(r.recorder.messages.size(), 1) << "said once";
}

// Reload opens the recorded disc again with the same call sequence as opening another disc. It
// rebuilds the snapshot options from the current settings, so the changed SnapshotPath shows up in
// the path option.
TEST(Transport, ReloadSequence)
{
    Rig r;
    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    r.t->MovieTick();
    r.settings.SnapshotPath = "/elsewhere";
    r.player.calls.clear();
    r.recorder.waits.clear();
    r.t->Reload();
    EXPECT_EQ(r.player.calls, (QStringList{"StopPlayback", "ClearItems", "ClearItems", "AddMediaItem(dvd:///dev/sr0,2,0)", "StartPlayback"}));
    EXPECT_TRUE(r.recorder.waits.isEmpty()) << "the window never waits on the player";
    EXPECT_EQ(r.t->state().disc().path, "/dev/sr0");
    EXPECT_EQ(r.t->state().discLabel(), "MOVIE");
    EXPECT_EQ(r.player.lastOptions[1], "snapshot-path=/elsewhere/MOVIE Images");
}

// With nothing loaded, the click is ignored before any free-space check or message. Once playing,
// it creates "<SnapshotPath>/MOVIE Images" on disk and ends with the two SetPlayerVariable calls
// shown.
TEST(Transport, SingleSnapshotCreatesTheFolderAndAsksThePlayer)
{
    Rig r;
    r.t->SnapshotButtonClick();
    EXPECT_EQ(r.snapshotRequests(), 0) << "nothing loaded: the click does nothing at all";
    EXPECT_TRUE(r.recorder.messages.isEmpty());

    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    r.playing();
    r.t->SnapshotButtonClick();
    EXPECT_EQ(r.player.calls.mid(r.player.calls.size() - 2),
              (QStringList{"SetPlayerVariable(key-snapshot,83)", "SetPlayerVariable(key-pressed,83)"}));
    EXPECT_TRUE(QFileInfo(r.settings.SnapshotPath + "/MOVIE Images").isDir());
}

TEST(Transport, FreeSpaceRefusals)
{
    // The threshold is 10240 bytes free: exactly 10240 passes and 10239 is refused. A failed query
    // on a fresh rig is refused even though 1 MiB is set, because no earlier figure exists.
    const struct { std::uint64_t bytes; bool queryFails; bool refused; } cases[] = {
        {10240, false, false}, {10239, false, true}, {0, false, true}, {1 << 20, true, true},
    };
    for (const auto& c : cases) {
        Rig r;
        r.playing();
        r.freeBytes = c.bytes;
        r.freeQueryFails = c.queryFails;
        r.t->SnapshotButtonClick();
        r.t->ContinuousToggle();
        r.t->TimedToggle();
        if (c.refused) {
            // Each of the three clicks is refused with its own "Insufficient disk space." message.
            // When refused, the timed switch never shows its prompt.
            ASSERT_EQ(r.recorder.messages.size(), 3) << c.bytes;
            EXPECT_EQ(r.recorder.messages[0].text, "Insufficient disk space.");
            EXPECT_EQ(r.recorder.messages[0].title, "Error");
            EXPECT_EQ(r.snapshotRequests(), 0);
            EXPECT_FALSE(r.t->ContinuousOn());
            EXPECT_FALSE(r.t->TimedOn());
            EXPECT_EQ(r.prompts, 0);
            // Edit > Snapshot has no free-space check.
            r.t->Capture();
            EXPECT_EQ(r.snapshotRequests(), 1);
        } else {
            EXPECT_TRUE(r.recorder.messages.isEmpty());
            EXPECT_EQ(r.snapshotRequests(), 1) << "single snapshot";
            EXPECT_TRUE(r.t->ContinuousOn());
        }
    }
}

// The first click stores a successful free-space reading. When the next query fails, the stored
// reading is used, so the second click still captures and shows nothing.
TEST(Transport, FailedQueryKeepsTheLastFigures)
{
    Rig r;
    r.playing();
    r.t->SnapshotButtonClick();
    r.freeQueryFails = true;
    r.t->SnapshotButtonClick();
    EXPECT_TRUE(r.recorder.messages.isEmpty());
    EXPECT_EQ(r.snapshotRequests(), 2);
}

// Continuous capture asks for one snapshot per tick, even while paused. While it runs, the single
// and timed buttons are off and only its own button stays on. Switching it off turns them back on
// and stops the captures.
TEST(Transport, ContinuousCapture)
{
    Rig r;
    r.playing();
    r.t->ContinuousToggle();
    EXPECT_TRUE(r.t->ContinuousOn());
    EXPECT_FALSE(r.c.snapshotButton->isEnabled());
    EXPECT_FALSE(r.c.timedSnapshotsButton->isEnabled());
    EXPECT_TRUE(r.c.continuousSnapshotsButton->isEnabled());
    for (int i = 0; i < 5; ++i)
        r.t->MovieTick();
    EXPECT_EQ(r.snapshotRequests(), 5);
    r.player.playing = false; // paused: still one per tick
    r.t->MovieTick();
    EXPECT_EQ(r.snapshotRequests(), 6);
    r.t->ContinuousToggle();
    EXPECT_TRUE(r.c.snapshotButton->isEnabled());
    EXPECT_TRUE(r.c.timedSnapshotsButton->isEnabled());
    r.t->MovieTick();
    EXPECT_EQ(r.snapshotRequests(), 6);
}

TEST(Transport, TimedCaptureWithThePrompt)
{
    Rig r;
    r.playing();
    // No answer is queued for the prompt, so it counts as cancelled. Timed capture stays off and
    // the other buttons keep their state.
    r.t->TimedToggle(); // the prompt is cancelled
    EXPECT_EQ(r.prompts, 1);
    EXPECT_FALSE(r.t->TimedOn());
    EXPECT_TRUE(r.c.snapshotButton->isEnabled());
    EXPECT_EQ(r.snapshotRequests(), 0);

    r.promptAnswers << "2500.5";
    r.t->TimedToggle();
    EXPECT_TRUE(r.t->TimedOn());
    // The answer is rounded half to even: 2500.5 gives 2500 and 2501.5 gives 2502. The result is
    // stored in settings and used as the timer's interval.
    EXPECT_EQ(r.settings.TimedInterval, 2500) << "halves go to the even neighbour";
    EXPECT_EQ(r.c.snapshotsTimer->interval(), 2500);
    EXPECT_TRUE(r.c.snapshotsTimer->isActive());
    EXPECT_EQ(r.snapshotRequests(), 1) << "one capture at once";
    EXPECT_FALSE(r.c.snapshotButton->isEnabled());
    EXPECT_FALSE(r.c.continuousSnapshotsButton->isEnabled());

    // Pause flips the timer; Play does not touch it.
    r.t->Pause();
    EXPECT_FALSE(r.c.snapshotsTimer->isActive());
    r.t->Play();
    EXPECT_FALSE(r.c.snapshotsTimer->isActive());

    // Switching off shows no prompt, which is why the count stays at 2. It stops the timer but
    // keeps the interval.
    r.t->TimedToggle(); // off: no prompt
    EXPECT_EQ(r.prompts, 2);
    EXPECT_FALSE(r.t->TimedOn());
    EXPECT_FALSE(r.c.snapshotsTimer->isActive());
    EXPECT_EQ(r.c.snapshotsTimer->interval(), 2500);

    r.promptAnswers << "2501.5";
    r.t->TimedToggle();
    EXPECT_EQ(r.settings.TimedInterval, 2502);
}

// With SkipTimedPrompt set, the stored TimedInterval is used directly and the prompt count stays
// 0.
TEST(Transport, TimedCaptureSkippingThePrompt)
{
    Rig r;
    r.settings.SkipTimedPrompt = 1;
    r.settings.TimedInterval = 3000;
    r.playing();
    r.t->TimedToggle();
    EXPECT_EQ(r.prompts, 0);
    EXPECT_TRUE(r.t->TimedOn());
    EXPECT_EQ(r.c.snapshotsTimer->interval(), 3000);
    EXPECT_TRUE(r.c.snapshotsTimer->isActive());
}

TEST(Transport, StopAndEndOfTitleSwitchBothModesOff)
{
    // The first pass ends playback with Stop. The second ends it with a tick at position 1.0, the
    // end of the title. Both must switch off continuous and timed capture and stop the timer.
    for (bool viaStop : {true, false}) {
        Rig r;
        r.settings.SkipTimedPrompt = 1;
        r.playing();
        r.t->ContinuousToggle();
        r.t->TimedToggle(); // from the menu both can run together
        ASSERT_TRUE(r.t->ContinuousOn());
        ASSERT_TRUE(r.t->TimedOn());
        if (viaStop) {
            r.t->Stop();
        } else {
            r.player.position = 1.0f;
            r.t->MovieTick();
        }
        EXPECT_FALSE(r.t->ContinuousOn()) << viaStop;
        EXPECT_FALSE(r.t->TimedOn()) << viaStop;
        EXPECT_FALSE(r.c.snapshotsTimer->isActive()) << viaStop;
    }
}

TEST(Transport, PlayerFailuresInClicksAreContained)
{
    Rig r;
    r.playing();
    // failNext makes the next player call throw. Each of these entry points must catch the failure
    // itself, so a click or a tick never lets it escape.
    r.player.failNext = true;
    EXPECT_NO_THROW(r.t->Pause());
    r.player.failNext = true;
    EXPECT_NO_THROW(r.t->MovieTick());
    r.player.failNext = true;
    EXPECT_NO_THROW(r.t->SnapshotButtonClick());
}

TEST(Transport, AnItemWithoutADriveEndsInTheFailurePath)
{
    Rig r;
    // A default DiscSource has no drive. The ClearItems already sent stays done, no item is added,
    // and the usual failure message follows.
    EXPECT_FALSE(r.t->OpenMedia(DiscSource(), QString()));
    EXPECT_EQ(r.player.calls, QStringList{"ClearItems"}) << "the steps before stay done, nothing is added";
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    ASSERT_EQ(r.recorder.messages.size(), 1);
    EXPECT_EQ(r.recorder.messages[0].text, "Please insert a valid DVD.");
}

// A disc the resolver refused where it entered never reaches the player,
// and the user reads why under the failure text.
TEST(Transport, ADiscTheResolverRefusedEndsInTheFailurePathWithItsReason)
{
    Rig r;
    // Resolving a file that does not exist gives a source that is not ok and carries a problem
    // text. The message is the failure text, a newline and that problem.
    const DiscSource refused = ResolveDisc(r.folder.file("nothing-here"));
    ASSERT_FALSE(refused.ok());
    ASSERT_FALSE(refused.problem.isEmpty());
    EXPECT_FALSE(r.t->OpenMedia(refused, QStringLiteral("NOTHING")));
    EXPECT_EQ(r.player.calls, QStringList{"ClearItems"}) << "nothing is added";
    EXPECT_FALSE(r.t->state().HasDisc()) << "the disc open before stays the one the state names";
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    ASSERT_EQ(r.recorder.messages.size(), 1);
    EXPECT_EQ(r.recorder.messages[0].text, "Please insert a valid DVD.\n" + refused.problem);
    EXPECT_EQ(r.recorder.messages[0].icon, MsgIcon::Critical);
}

// The disc opened is the state's, as resolved, with its label; Reload opens it again.
TEST(Transport, TheStateNamesTheDiscOpenedAndReloadOpensItAgain)
{
    Rig r;
    int changes = 0;
    // Counting changed() shows that opening a new disc emits it exactly once. A Reload of the same
    // disc and label emits nothing more, matching the rule that setting the same value is no
    // change.
    QObject::connect(&r.t->state(), &PlaybackState::changed, [&] { ++changes; });
    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr1"), "OTHER"));
    EXPECT_EQ(r.t->state().disc().path, "/dev/sr1");
    EXPECT_EQ(r.t->state().disc().kind, DiscKind::Device);
    EXPECT_EQ(r.t->state().discLabel(), "OTHER");
    EXPECT_EQ(changes, 1);
    r.player.calls.clear();
    r.t->Reload();
    EXPECT_TRUE(r.player.calls.contains("AddMediaItem(dvd:///dev/sr1,2,0)")) << r.player.calls.join(' ').toStdString();
    EXPECT_EQ(changes, 1) << "the same disc again is no change";
}

// A zero interval still turns timed capture on and takes the first capture at once. The timer is
// never started, neither here nor by the pause toggle.
TEST(Transport, AZeroIntervalNeverTicks)
{
    Rig r;
    r.settings.SkipTimedPrompt = 1;
    r.settings.TimedInterval = 0; // a Config.cfg can hold it
    r.playing();
    r.t->TimedToggle();
    EXPECT_TRUE(r.t->TimedOn());
    EXPECT_EQ(r.snapshotRequests(), 1) << "the first capture is taken at once";
    EXPECT_FALSE(r.c.snapshotsTimer->isActive());
    r.t->Pause();
    EXPECT_FALSE(r.c.snapshotsTimer->isActive()) << "the pause flip does not start it either";
}

TEST(Transport, TheFreeSpaceCheckGuardsSwitchingOnNeverOff)
{
    // With under 10,240 bytes free, capture that runs can still be ended by
    // its own switch and by Stop, and nothing starts it again by itself.
    for (const char* how : {"toggle", "stop", "open another disc"}) {
        SCOPED_TRACE(how);
        Rig r;
        r.settings.SkipTimedPrompt = 1;
        r.playing();
        r.t->ContinuousToggle();
        r.t->TimedToggle();
        ASSERT_TRUE(r.t->ContinuousOn());
        ASSERT_TRUE(r.t->TimedOn());
        r.freeBytes = 100;
        if (QString(how) == "toggle") {
            r.t->ContinuousToggle();
            r.t->TimedToggle();
        } else if (QString(how) == "stop") {
            r.t->Stop();
        } else {
            ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr1"), "OTHER"));
        }
        EXPECT_FALSE(r.t->ContinuousOn());
        EXPECT_FALSE(r.t->TimedOn());
        EXPECT_FALSE(r.c.snapshotsTimer->isActive());
        EXPECT_TRUE(r.recorder.messages.isEmpty()) << "switching off says nothing about space";
        // Space comes back: nothing starts by itself, also after reopening.
        r.freeBytes = 1 << 30;
        r.playing();
        const int before = r.snapshotRequests();
        for (int i = 0; i < 5; ++i)
            r.t->MovieTick();
        EXPECT_EQ(r.snapshotRequests(), before);
        EXPECT_FALSE(r.t->ContinuousOn());
        // Switching on is still guarded.
        r.freeBytes = 100;
        r.t->ContinuousToggle();
        EXPECT_FALSE(r.t->ContinuousOn());
        EXPECT_EQ(r.recorder.messages.size(), 1);
    }
}

// Loading is a state kept by the transport, set by a successful open and cleared when a tick sees
// playback or when an open fails. It is never read from the label, as the empty pack text and the
// label set by hand both show.
TEST(Transport, LoadingIsAStateNotTheLabelsText)
{
    // A pack whose loading text is empty: the label is empty while idle too,
    // yet only an opening counts as loading.
    Rig r;
    // The pack gives key "020" an empty value. With that language file selected, the label text is
    // empty both while idle and while loading.
    r.folder.write("Lang/Empty.ini", "[Framelift Language Pack]\r\n020=\r\n");
    r.settings.LanguageFile = "Empty.ini";
    ASSERT_EQ(r.lang.Text("020"), "");
    EXPECT_EQ(r.c.timeElapsed->text(), "");
    EXPECT_FALSE(r.t->Loading());
    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    EXPECT_TRUE(r.t->Loading());
    r.t->Stop();
    // Stop while loading sends no StopPlayback. Once the tick reports playing, Stop sends exactly
    // one.
    EXPECT_TRUE(r.player.calls.filter("StopPlayback").isEmpty()) << "Stop does nothing while loading";
    r.t->MovieTick(); // the player reports playing
    EXPECT_FALSE(r.t->Loading());
    r.t->Stop();
    EXPECT_FALSE(r.t->Loading());
    EXPECT_EQ(r.player.calls.filter("StopPlayback").size(), 1);

    // A label that happens to show the loading text is not loading either.
    Rig english;
    english.c.timeElapsed->setText("LOADING...");
    EXPECT_FALSE(english.t->Loading());
    // An opening that fails ends the loading state.
    english.player.failNext = true;
    EXPECT_FALSE(english.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    EXPECT_FALSE(english.t->Loading());
}
