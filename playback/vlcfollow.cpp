// The player's exact count after a move while playing (part of VlcPlayer).
#include "playback/vlcplayer.h"

#include "disc/timecode.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdlib>

namespace framelift {

// After a move while playing, libVLC's clock may not tell where the picture
// is (its DVD clock can fall back seconds after a seek, while the picture
// goes on from where it landed). The frames around the place asked for are
// read, and the first pictures after the move are located among them: two
// in a row that agree start an exact count. Until then, and when they are
// not found, libVLC's clock gives the estimate.
void VlcPlayer::StartFollow(qint64 targetMs)
{
    follow_.reset();
    const int title = libvlc_media_player_get_title(mp_);
    quint64 shown = 0;
    const std::shared_ptr<const QImage> picture = frames_.current(shown);
    if (title <= 0 || !picture || exact_.state() != PausedFrame::State::Off)
        return;
    const FrameRate rate = FrameEstimator::RateOf(picture->size());
    if (!exact_.Follow(title, FrameAtMs(std::max<qint64>(0, targetMs - estimator_.leadMs()), rate)))
        return;
    follow_.emplace();
    follow_->shownFrom = frames_.displayed();
    follow_->clock.start();
}

void VlcPlayer::CheckFollow(const QImage& picture, quint64 shownAs)
{
    if (!follow_ || shownAs <= follow_->shownFrom || shownAs == follow_->lastShown)
        return;
    follow_->lastShown = shownAs;
    if (const std::optional<qint64> frame = exact_.Locate(picture)) {
        // A picture from before the move may still come first: only two that
        // count on from each other are taken.
        const int perFrame = estimator_.picturesPerFrame();
        if (follow_->located && shownAs > follow_->located->first
            && std::abs(*frame - follow_->located->second - qint64(shownAs - follow_->located->first) / perFrame) <= 1) {
            estimator_.Rebase(shownAs, *frame);
            follow_.reset();
            return;
        }
        follow_->located = std::make_pair(shownAs, *frame);
    }
    if (follow_->clock.hasExpired(kFollowCapMs))
        follow_.reset();
}

} // namespace framelift
