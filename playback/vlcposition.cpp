// Where the player is (part of VlcPlayer): the frame on screen as libVLC
// lets it be estimated, and the position, time and length the window, the
// progress bar and the desktop's media controls are told, and a move to a
// position.
#include "playback/vlcplayer.h"

#include "disc/timecode.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <vector>

namespace framelift {

// Shows the estimator what libVLC says now. libVLC counts the disc's
// titles with the menus as title 0, so its number is the disc's own.
void VlcPlayer::ObservePosition(QSize codedSize)
{
    estimator_.Observe(libvlc_media_player_get_title(mp_), libvlc_media_player_get_time(mp_), frames_.displayed(),
                       FrameEstimator::RateOf(codedSize));
}

// Which frame is on screen while the disc plays, as well as libVLC lets us
// know (exact = false); the one place that guesses, so an exact source can
// take its part.
FrameInfo VlcPlayer::EstimateFrameInfo(QSize codedSize, quint64 shownAs)
{
    FrameInfo info;
    if (!active_)
        return info;
    ObservePosition(codedSize);
    const FrameRate rate = FrameEstimator::RateOf(codedSize);
    const int title = libvlc_media_player_get_title(mp_);
    if (title <= 0)
        return info; // a menu, or not known yet: no title, no frame of one
    info.title = title;
    info.frame = estimator_.Frame(rate, shownAs);
    if (!estimator_.KnowsChaptersOf(title))
        estimator_.SetChapterStarts(title, ChapterStartsMs(title));
    info.chapter = estimator_.ChapterOf(info.frame, rate);
    if (info.chapter == 0) {
        const int chapter = libvlc_media_player_get_chapter(mp_);
        info.chapter = chapter >= 0 ? chapter + 1 : 0;
    }
    info.timecode = FormatTimecode(info.frame, rate);
    info.exact = false;
    return info;
}

// Where libVLC says the title's chapters start (ms).
std::vector<qint64> VlcPlayer::ChapterStartsMs(int title) const
{
    std::vector<qint64> starts;
    libvlc_chapter_description_t** chapters = nullptr;
    const int count = libvlc_media_player_get_full_chapter_descriptions(mp_, title, &chapters);
    for (int i = 0; i < count; ++i)
        starts.push_back(chapters[i]->i_time_offset);
    if (count > 0)
        libvlc_chapter_descriptions_release(chapters, unsigned(count));
    return starts;
}

float VlcPlayer::PlayPosition() const
{
    if (!active_)
        return -1.0f;
    if (ended_) {
        ++endReads_;
        return 1.0f;
    }
    // Paused on an exact frame: where that frame is in its title.
    if (ExactShown() && exact_.title().frameCount > 0)
        return float(double(exact_.frame().info.frame) / double(exact_.title().frameCount));
    return figures().position;
}

VlcPlayer::Figures VlcPlayer::figures() const
{
    if (!Current())
        return {}; // still opening: at the start
    Figures now{std::max(0.0f, libvlc_media_player_get_position(mp_)), // still opening: at the start
                std::max<libvlc_time_t>(0, libvlc_media_player_get_time(mp_)),
                std::max<libvlc_time_t>(0, libvlc_media_player_get_length(mp_))};
    // A move deferred behind the resume's seek stands until libVLC is there.
    if (deferred_ && now.length > 0 && (!deferred_->sent || !deferred_->sentClock.hasExpired(kDeferredCheckMs)))
        return {float(double(deferred_->ms) / double(now.length)), deferred_->ms, now.length};
    // libVLC's DVD clock can fall back seconds after a seek while the
    // picture goes on from where it landed: the time label, the progress bar
    // and the desktop's media controls tell the time of the pictures.
    if (now.length > 0 && now.time > 0 && sarFrameSize_.isValid()) {
        const qint64 told = std::clamp<qint64>(
            estimator_.TimeMs(now.time, FrameEstimator::RateOf(sarFrameSize_), frames_.displayed()), 0, now.length);
        if (told != now.time) {
            now.time = told;
            now.position = float(double(told) / double(now.length));
        }
    }
    // Between a title and what the disc does after it (its menu, or the
    // end) libVLC reports no length and a position of 0 for a moment; the
    // title's last figures stand meanwhile.
    // Just after a seek libVLC reports the title's start for a moment
    // before it gets to the place asked for: the place asked for stands.
    if (seekTarget_ > 0 && now.length > 0 && now.time == 0 && now.position == 0 && seekClock_.isValid()
        && !seekClock_.hasExpired(kSeekSettleMs))
        now = {seekTarget_, qint64(double(seekTarget_) * double(now.length)), now.length};
    if (now.length > 0)
        lastTitle_ = now;
    else if (lastTitle_.length > 0)
        return lastTitle_;
    return now;
}

void VlcPlayer::SetPlayPosition(float position)
{
    if (!active_ || ended_ || !Current())
        return;
    // Just after playing again from an exact frame libVLC is still taking
    // that seek, and one sent now is lost: it goes out with the first new picture.
    const bool resumeSeekUnderWay = MoveBaseMs().has_value();
    const libvlc_time_t length = libvlc_media_player_get_length(mp_);
    EndResume();
    if (ExactPaused()) {
        // Paused on an exact frame: the clicked frame, exactly, still paused.
        const TitleInfo& t = exact_.title();
        const qint64 frame = qint64(double(std::clamp(position, 0.0f, 1.0f)) * double(t.frameCount));
        GoToFrame(exact_.frame().info.title, std::min(frame, t.frameCount - 1));
        return;
    }
    if (resumeSeekUnderWay) {
        DeferredSeek seek;
        seek.position = std::clamp(position, 0.0f, 1.0f);
        seek.ms = qint64(double(*seek.position) * double(std::max<libvlc_time_t>(0, length)));
        deferred_ = seek;
        return;
    }
    libvlc_media_player_set_position(mp_, std::clamp(position, 0.0f, 1.0f));
    seekTarget_ = std::clamp(position, 0.0f, 1.0f);
    seekClock_.start();
    estimator_.Seeked();
    if (length > 0)
        StartFollow(qint64(double(seekTarget_) * double(length)));
}

int VlcPlayer::ElapsedSeconds() const
{
    if (!active_)
        return 0;
    const Figures f = ended_ ? lastTitle_ : figures();
    if (ended_)
        return int(f.length / 1000);
    const int elapsed = int(f.time / 1000);
    return f.length > 0 ? std::min<int>(elapsed, int(f.length / 1000)) : elapsed;
}

int VlcPlayer::TotalSeconds() const
{
    if (!active_)
        return 0;
    return int((ended_ ? lastTitle_ : figures()).length / 1000);
}

} // namespace framelift
