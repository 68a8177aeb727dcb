// The playback state's change signals: a change emits its signal once
// (changed() for the disc and the drives, its own for loading, mute and each
// capture); setting what is already there emits nothing. And what a click on
// an item of the drive menu opens, read from its captions.
#include "playback/playbackstate.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

using namespace framelift;

namespace {

DiscSource Disc(const QString& path)
{
    DiscSource d;
    d.kind = DiscKind::Folder;
    d.path = path;
    return d;
}

// The Full Screen button's enabled state and the logo cover's visibility
// are the record of the media controls and of the disc showing: the state
// reads them, and tells each change of them once, however it is made.
TEST(PlaybackState, TheMediaRecordAndTheLogoCoverAreReadAndTheirChangesTold)
{
    QWidget window;
    auto* button = new QToolButton(&window);
    auto* cover = new QWidget(&window);
    button->setEnabled(false);
    PlaybackState state;
    EXPECT_FALSE(state.MediaOn()) << "nothing watched yet";
    EXPECT_FALSE(state.DiscShowing());
    state.WatchControls(button, cover);
    QSignalSpy media(&state, &PlaybackState::mediaOnChanged);
    QSignalSpy showing(&state, &PlaybackState::discShowingChanged);
    EXPECT_FALSE(state.MediaOn());
    EXPECT_FALSE(state.DiscShowing()) << "the logo shows";

    button->setEnabled(true);
    button->setEnabled(true);
    EXPECT_TRUE(state.MediaOn());
    ASSERT_EQ(media.count(), 1);
    EXPECT_TRUE(media.at(0).at(0).toBool());
    window.setEnabled(false); // a parent switched off switches the record off too
    EXPECT_FALSE(state.MediaOn());
    ASSERT_EQ(media.count(), 2);
    EXPECT_FALSE(media.at(1).at(0).toBool());
    window.setEnabled(true);
    EXPECT_EQ(media.count(), 3);

    cover->hide();
    cover->hide();
    EXPECT_TRUE(state.DiscShowing());
    ASSERT_EQ(showing.count(), 1);
    EXPECT_TRUE(showing.at(0).at(0).toBool());
    cover->show();
    EXPECT_FALSE(state.DiscShowing());
    EXPECT_EQ(showing.count(), 2);

    delete button; // a record gone reads as off
    EXPECT_FALSE(state.MediaOn());
}

} // namespace

TEST(PlaybackState, EachChangeSignalsOnceAndARepeatNotAtAll)
{
    const struct {
        const char* name;
        const char* signal;       // the change's own signal, or nullptr when changed() is its signal
        std::function<void(PlaybackState&)> change;
        std::function<bool(const PlaybackState&)> holds;
    } cases[] = {
        {"loading on", SIGNAL(loadingChanged(bool)), [](PlaybackState& s) { s.SetLoading(true); },
         [](const PlaybackState& s) { return s.Loading(); }},
        {"muted", SIGNAL(mutedChanged(bool)), [](PlaybackState& s) { s.SetMuted(true); },
         [](const PlaybackState& s) { return s.Muted(); }},
        {"disc", nullptr, [](PlaybackState& s) { s.SetDisc(Disc("/discs/MOVIE"), "MOVIE"); },
         [](const PlaybackState& s) { return s.HasDisc() && s.discLabel() == "MOVIE"; }},
        {"drives", nullptr, [](PlaybackState& s) { s.SetDriveNames({"/dev/sr0", "/dev/sr1"}); },
         [](const PlaybackState& s) { return s.driveNames() == QStringList{"/dev/sr0", "/dev/sr1"}; }},
        {"drive captions", nullptr, [](PlaybackState& s) { s.SetDriveCaptions({"MOVIE (/dev/sr0)"}); },
         [](const PlaybackState& s) { return s.driveCaptions() == QStringList{"MOVIE (/dev/sr0)"}; }},
        {"continuous", SIGNAL(continuousChanged(bool)), [](PlaybackState& s) { s.SetContinuous(true); },
         [](const PlaybackState& s) { return s.ContinuousOn(); }},
        {"timed", SIGNAL(timedChanged(bool)), [](PlaybackState& s) { s.SetTimed(true); },
         [](const PlaybackState& s) { return s.TimedOn(); }},
        {"each frame", SIGNAL(eachFrameChanged(bool)), [](PlaybackState& s) { s.SetEachFrame(true); },
         [](const PlaybackState& s) { return s.EachFrameOn(); }},
        {"frame job", SIGNAL(frameJobChanged(bool)), [](PlaybackState& s) { s.SetFrameJobRunning(true); },
         [](const PlaybackState& s) { return s.FrameJobRunning(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackState state;
        EXPECT_FALSE(c.holds(state)) << "not so before the change";
        QSignalSpy changed(&state, &PlaybackState::changed);
        std::unique_ptr<QSignalSpy> own = c.signal ? std::make_unique<QSignalSpy>(&state, c.signal) : nullptr;
        c.change(state);
        EXPECT_TRUE(c.holds(state));
        EXPECT_EQ(changed.count(), own ? 0 : 1);
        if (own) {
            ASSERT_EQ(own->count(), 1);
            EXPECT_EQ(own->at(0).at(0).toBool(), true);
        }
        c.change(state);
        EXPECT_EQ(changed.count(), own ? 0 : 1) << "the same value again is no change";
        if (own) {
            EXPECT_EQ(own->count(), 1);
        }
    }
}

TEST(PlaybackState, SwitchingBackSignalsTheNewValue)
{
    PlaybackState state;
    QSignalSpy muted(&state, &PlaybackState::mutedChanged);
    QSignalSpy loading(&state, &PlaybackState::loadingChanged);
    state.SetMuted(true);
    state.SetMuted(false);
    state.SetLoading(true);
    state.SetLoading(false);
    ASSERT_EQ(muted.count(), 2);
    EXPECT_EQ(muted.at(1).at(0).toBool(), false);
    ASSERT_EQ(loading.count(), 2);
    EXPECT_EQ(loading.at(1).at(0).toBool(), false);
    EXPECT_FALSE(state.Muted());
    EXPECT_FALSE(state.Loading());
}

// Each capture has a flag and a signal of its own: switching one leaves the
// others as they were and tells nothing of them.
TEST(PlaybackState, TheCapturesAreApart)
{
    PlaybackState state;
    QSignalSpy continuous(&state, &PlaybackState::continuousChanged);
    QSignalSpy timed(&state, &PlaybackState::timedChanged);
    QSignalSpy eachFrame(&state, &PlaybackState::eachFrameChanged);
    QSignalSpy jobs(&state, &PlaybackState::frameJobChanged);
    state.SetEachFrame(true);
    state.SetFrameJobRunning(true);
    state.SetEachFrame(false); // its job still saves after the switch-off
    EXPECT_FALSE(state.EachFrameOn());
    EXPECT_TRUE(state.FrameJobRunning());
    EXPECT_FALSE(state.ContinuousOn());
    EXPECT_FALSE(state.TimedOn());
    EXPECT_EQ(eachFrame.count(), 2);
    EXPECT_EQ(jobs.count(), 1);
    EXPECT_EQ(continuous.count(), 0);
    EXPECT_EQ(timed.count(), 0);
}

// The drive menu's captions are the record of what its items open; the
// texts of "no drive" and "no disc" are compared as they stand at the click.
TEST(PlaybackState, ADriveItemOpensByItsCaption)
{
    const QString noDrives = QStringLiteral("<No DVD drives were found>");
    const QString noDisc = QStringLiteral("<Please insert a DVD>");
    const struct {
        const char* name;
        QStringList captions;
        QStringList names;
        int index;
        QString noDisc;
        bool opens;
        QString drive;
        QString label;
    } cases[] = {
        {"a disc", {"MOVIE (/dev/sr0)"}, {"/dev/sr0"}, 0, noDisc, true, "/dev/sr0", "MOVIE"},
        {"the second drive", {"<Please insert a DVD> (/dev/sr0)", "B&W (/dev/sr1)"}, {"", "/dev/sr1"}, 1, noDisc,
         true, "/dev/sr1", "B&W"},
        {"a drive without a disc", {"<Please insert a DVD> (/dev/sr0)", "B&W (/dev/sr1)"}, {"", "/dev/sr1"}, 0,
         noDisc, false, "", ""},
        {"no drive at all", {noDrives}, {}, 0, noDisc, false, "", ""},
        {"a label that begins like no disc", {"<Please insert a DVD>2 (/dev/sr0)"}, {"/dev/sr0"}, 0, noDisc, false,
         "", ""},
        {"an empty no-disc text refuses every item", {"MOVIE (/dev/sr0)"}, {"/dev/sr0"}, 0, "", false, "", ""},
        {"the comparison is case-sensitive", {"<please insert a dvd>2 (/dev/sr0)"}, {"/dev/sr0"}, 0, noDisc, true,
         "/dev/sr0", "<please insert a dvd>2"},
        {"an empty label", {" (/dev/sr0)"}, {"/dev/sr0"}, 0, noDisc, true, "/dev/sr0", ""},
        {"an item beyond the menu", {"MOVIE (/dev/sr0)"}, {"/dev/sr0"}, 1, noDisc, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackState state;
        state.SetDriveCaptions(c.captions);
        state.SetDriveNames(c.names);
        const PlaybackState::DriveChoice choice = state.DriveItem(c.index, noDrives, c.noDisc);
        EXPECT_EQ(choice.opens, c.opens);
        EXPECT_EQ(choice.drive, c.drive);
        EXPECT_EQ(choice.label, c.label);
    }
}

// Before the File menu first opens, the menu holds its designed item, which
// reads like no drive at all in English.
TEST(PlaybackState, TheDesignedDriveItemReadsAsNoDrive)
{
    PlaybackState state;
    EXPECT_FALSE(state.DriveItem(0, "<No DVD drives were found>", "<Please insert a DVD>").opens);
}
