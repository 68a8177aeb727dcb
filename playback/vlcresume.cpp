// VlcPlayer playing on from the exact frame it was paused on: the seeks that
// wait until libVLC plays the title they belong to, and the moves asked for
// while libVLC still takes the resume's seek.
#include "playback/vlcplayer.h"

#include "disc/timecode.h"
#include "playback/framematch.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdlib>

namespace framelift {

// Playing again from the frame on screen. libVLC seeks a DVD to the start
// of a VOBU after the time asked for, up to a second after it, so it is sent
// a little before; the frame stays on screen, and the sound off, until its
// pictures get to it (CheckResume), and they are shown from there.
void VlcPlayer::ResumeFromExact()
{
    const FrameInfo at = exact_.frame().info;
    const FrameRate rate = exact_.title().rate;
    paused_ = false;
    output_.SetWatch(VlcVideoOutput::Resumed);
    if (exact_.state() != PausedFrame::State::Shown || !at.known()) {
        exact_.Release();
        libvlc_media_player_set_pause(mp_, 0);
        return;
    }
    exact_.Resume();
    resumeTarget_ = at.frame;
    resumeShownFrom_ = frames_.displayed(); // pictures from before the seek do not count
    resumeClock_.start();
    libvlc_audio_set_mute(mp_, SoundOff() ? 1 : 0);
    const TitleInfo& title = exact_.title();
    const qint64 ms = MsOfFrame(at.frame, rate) - PausedFrame::ResumeLeadMs;
    estimator_.Seeked();
    // Near the chapter's start, the chapter itself: it starts exactly where it says.
    const int chapter = title.ChapterOf(at.frame);
    const bool fromChapter = chapter > 0 && chapter <= title.chapters.size() && ms <= title.chapters[chapter - 1].startMs;
    const bool otherTitle = libvlc_media_player_get_title(mp_) != at.title;
    pendingSeek_ = {at.title, fromChapter ? chapter : 0, fromChapter ? -1 : std::max<qint64>(0, ms), otherTitle};
    ApplyPendingSeek(); // the title first when it is another; the rest once libVLC plays it
    libvlc_media_player_set_pause(mp_, 0);
}

// A picture of the player while it plays up to the frame on screen: known
// once it matches a frame around it; from that frame on, the player's
// pictures are shown again. True when the picture is to be shown.
bool VlcPlayer::CheckResume(const QImage& picture, quint64 shownAs)
{
    if (exact_.state() != PausedFrame::State::Resuming)
        return true;
    std::optional<qint64> frame;
    if (shownAs > resumeShownFrom_) {
        frame = exact_.Locate(picture);
        // The frames around it are still being read: the frame on screen
        // itself is known already, and a title's or a chapter's first
        // picture can come before they are.
        const DecodedFrame& target = exact_.frame();
        if (!frame && exact_.Busy() && target.image && target.image->size() == picture.size()
            && ThumbnailDistance(MakeThumbnail(picture), MakeThumbnail(*target.image)) <= kSameFrameDistance)
            frame = target.info.frame;
    }
    if (frame)
        estimator_.Rebase(shownAs, *frame); // counting from a known frame is exact
    if ((frame && *frame >= resumeTarget_) || resumeClock_.hasExpired(kResumeCapMs)) {
        resumedAt_ = frame.value_or(-1);
        exact_.Release();
        libvlc_audio_set_mute(mp_, SoundOff() ? 1 : 0);
        return true;
    }
    return false;
}

// Another move while playing up to the exact frame: the player's own
// pictures (and sound) from here on, and the resume's seek, if libVLC has
// not taken it yet, never overrides the newer move.
void VlcPlayer::EndResume()
{
    follow_.reset();
    pendingSeek_ = {};
    deferred_.reset();
    if (exact_.state() != PausedFrame::State::Resuming)
        return;
    exact_.Release();
    libvlc_audio_set_mute(mp_, SoundOff() ? 1 : 0);
}

void VlcPlayer::ApplyPendingSeek()
{
    if (pendingSeek_.title <= 0)
        return;
    const int title = libvlc_media_player_get_title(mp_);
    if (title != pendingSeek_.title) {
        // Sent there once libVLC has opened the disc (a title or a menu).
        if (title >= 0 && !pendingSeek_.titleAsked) {
            pendingSeek_.titleAsked = true;
            libvlc_media_player_set_title(mp_, pendingSeek_.title);
        }
        return;
    }
    // A title just chosen starts at its first chapter by itself.
    if (pendingSeek_.chapter > (pendingSeek_.newTitle ? 1 : 0))
        libvlc_media_player_set_chapter(mp_, pendingSeek_.chapter - 1);
    else if (pendingSeek_.chapter == 0 && pendingSeek_.ms >= 0)
        libvlc_media_player_set_time(mp_, pendingSeek_.ms);
    estimator_.Seeked();
    pendingSeek_ = {};
}

std::optional<qint64> VlcPlayer::MoveBaseMs() const
{
    if (deferred_)
        return deferred_->ms;
    if (exact_.state() == PausedFrame::State::Resuming && frames_.displayed() <= resumeShownFrom_)
        return MsOfFrame(resumeTarget_, exact_.title().rate);
    return std::nullopt;
}

void VlcPlayer::SendDeferred()
{
    if (deferred_->position) {
        libvlc_media_player_set_position(mp_, *deferred_->position);
        seekTarget_ = *deferred_->position;
        seekClock_.start();
        estimator_.Seeked();
    } else {
        libvlc_media_player_set_time(mp_, deferred_->ms);
        estimator_.SeekedTo(deferred_->ms, frames_.displayed());
        StartFollow(deferred_->ms);
    }
    deferred_->sentClock.start();
}

// With each picture: a deferred move goes out; a moment later, if libVLC's
// clock is far from it, it goes out once more; then it is done.
void VlcPlayer::CheckDeferred()
{
    if (!deferred_ || paused_)
        return;
    if (!deferred_->sent) {
        deferred_->sent = true;
        SendDeferred();
        return;
    }
    if (!deferred_->sentClock.hasExpired(kDeferredCheckMs))
        return;
    const libvlc_time_t now = libvlc_media_player_get_time(mp_);
    if (!deferred_->resent && now >= 0 && std::llabs(now - deferred_->ms) > kDeferredSlackMs) {
        deferred_->resent = true;
        SendDeferred();
        return;
    }
    deferred_.reset();
}

} // namespace framelift

