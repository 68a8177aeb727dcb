// The playback state's change signals: a change emits its signal once
// (changed() for the disc and the drives, its own for loading and mute);
// setting what is already there emits nothing.
#include "playback/playbackstate.h"

#include <QSignalSpy>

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
