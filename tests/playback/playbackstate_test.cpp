// The playback state's change signals: a change emits its signal once
// (changed() for the disc and the drives, its own for loading and mute);
// setting what is already there emits nothing.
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
