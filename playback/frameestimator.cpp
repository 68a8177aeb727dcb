#include "playback/frameestimator.h"

#include "disc/timecode.h"

#include <algorithm>
#include <cstdlib>

namespace framelift {

namespace {
// libVLC lands a seek on a whole group of pictures (about half a second) and
// its time runs ahead of the picture: a step this near the time asked for
// is the seek taken.
constexpr qint64 kNearTargetMs = 1500;
// A fall of libVLC's time by more than this, with no seek, is its clock's.
constexpr qint64 kClockFallMs = 2000;
// Steps far from the time asked for that are waited out before libVLC's
// time is taken as it is (the seek landed elsewhere).
constexpr int kStepsToWait = 3;
} // namespace

void FrameEstimator::ForgetSeek()
{
    targetMs_ = -1;
    awayMs_ = -1;
    stepsAwayFromTarget_ = 0;
    guarded_ = false;
    correctionMs_ = 0;
}

void FrameEstimator::Restart(quint64 shown)
{
    ForgetSeek();
    rebased_ = false;
    chapterTitle_ = -1;
    counting_ = true;
    base_ = shown;
    baseFrame_ = 0;
    title_ = -1;
    timeMs_ = -1;
}

void FrameEstimator::Seeked()
{
    ForgetSeek();
    counting_ = false;
    timeMs_ = -1; // the step before the seek says nothing about the frames after it
}

void FrameEstimator::SeekedTo(qint64 targetMs, quint64 shown)
{
    Seeked();
    targetMs_ = std::max<qint64>(0, targetMs);
    targetShown_ = shown;
}

void FrameEstimator::Rebase(quint64 shown, qint64 frame)
{
    ForgetSeek();
    rebased_ = true;
    counting_ = true;
    base_ = shown > 0 ? shown - 1 : 0;
    baseFrame_ = std::max<qint64>(0, frame);
    timeMs_ = -1;
}

void FrameEstimator::Observe(int title, qint64 timeMs, quint64 shown, FrameRate rate)
{
    if (title >= 0 && title != title_) {
        // Another title began (a menu's choice, or the next title): its first
        // picture is the one just shown.
        if (title_ >= 0) {
            ForgetSeek();
            rebased_ = false;
            counting_ = true;
            base_ = shown > 0 ? shown - 1 : 0;
            baseFrame_ = 0;
            timeMs_ = -1;
        }
        title_ = title;
    }
    // libVLC's time wobbles by a few milliseconds between its steps; only a
    // move of three frames or more is a step.
    if (timeMs < 0)
        return;
    if (timeMs_ >= 0 && std::abs(timeMs + correctionMs_ - timeMs_) < 3 * MsOfFrame(1, rate))
        return;
    if (!counting_ && !TakeStep(timeMs, shown, rate))
        return;
    timeMs_ = timeMs;
    timeShown_ = shown;
    // While counting, the count is the truth: learn how far the time runs
    // ahead. Counting from a picture located after a move, libVLC's clock
    // may be one that fell back: such a lead is not learnt.
    if (counting_ && shown > base_) {
        const qint64 lead = timeMs - MsOfFrame(Frame(rate, shown), rate);
        if (!rebased_ || std::abs(lead - leadMs_) <= kClockFallMs)
            leadMs_ = lead;
    }
}

bool FrameEstimator::TakeStep(qint64& timeMs, quint64 shown, FrameRate rate)
{
    if (targetMs_ >= 0) {
        const qint64 since = shown > targetShown_ ? MsOfFrame(qint64(shown - targetShown_) / perFrame_, rate) : 0;
        if (std::abs(timeMs - (targetMs_ + since)) > kNearTargetMs) {
            // libVLC's time is looked at far more often than it steps: count its steps.
            if (awayMs_ < 0 || std::abs(timeMs - awayMs_) >= 3 * MsOfFrame(1, rate)) {
                awayMs_ = timeMs;
                ++stepsAwayFromTarget_;
            }
            if (stepsAwayFromTarget_ <= kStepsToWait)
                return false;
        }
        guarded_ = stepsAwayFromTarget_ <= kStepsToWait;
        targetMs_ = -1;
        return true;
    }
    if (!guarded_ || timeMs_ < 0) {
        timeMs += correctionMs_;
        return true;
    }
    const qint64 since = shown > timeShown_ ? MsOfFrame(qint64(shown - timeShown_) / perFrame_, rate) : 0;
    const qint64 expected = timeMs_ + since;
    if (correctionMs_ != 0 && std::abs(timeMs - expected) <= kNearTargetMs)
        correctionMs_ = 0; // libVLC's clock caught up again
    else if (expected - (timeMs + correctionMs_) > kClockFallMs)
        correctionMs_ = expected - timeMs; // it fell back, with no seek
    timeMs += correctionMs_;
    return true;
}

void FrameEstimator::SetPicturesPerFrame(int pictures, quint64 shown)
{
    pictures = std::max(1, pictures);
    if (pictures == perFrame_)
        return;
    if (counting_ && shown > base_) {
        // Go on counting from the frame reached, at the new rate.
        baseFrame_ = Frame(kPalRate, shown) + 1;
        base_ = shown;
    }
    perFrame_ = pictures;
}

qint64 FrameEstimator::Frame(FrameRate rate, quint64 shown) const
{
    if (counting_)
        return shown > base_ ? baseFrame_ + qint64(shown - base_ - 1) / perFrame_ : baseFrame_;
    if (timeMs_ < 0 && targetMs_ >= 0) {
        // Until libVLC's time takes the seek: the time asked for.
        const qint64 since = shown > targetShown_ ? qint64(shown - targetShown_) / perFrame_ : 0;
        return std::max<qint64>(0, FrameAtMs(std::max<qint64>(0, targetMs_ - leadMs_), rate) + since);
    }
    if (timeMs_ < 0)
        return -1;
    const qint64 since = shown > timeShown_ ? qint64(shown - timeShown_) / perFrame_ : 0;
    return std::max<qint64>(0, FrameAtMs(std::max<qint64>(0, timeMs_ - leadMs_), rate) + since);
}

qint64 FrameEstimator::TimeMs(qint64 timeMs, FrameRate rate, quint64 shown) const
{
    if (counting_) {
        const qint64 counted = MsOfFrame(Frame(rate, shown), rate) + leadMs_;
        return std::abs(counted - timeMs) > kClockFallMs ? counted : timeMs;
    }
    return timeMs + correctionMs_;
}

void FrameEstimator::SetChapterStarts(int title, std::vector<qint64> startsMs)
{
    chapterTitle_ = title;
    chapterStartsMs_ = std::move(startsMs);
}

int FrameEstimator::ChapterOf(qint64 frame, FrameRate rate) const
{
    if (chapterStartsMs_.empty() || frame < 0)
        return 0;
    const qint64 ms = MsOfFrame(frame, rate);
    const auto passed = std::upper_bound(chapterStartsMs_.begin(), chapterStartsMs_.end(), ms);
    return std::max(1, int(passed - chapterStartsMs_.begin()));
}

FrameRate FrameEstimator::RateOf(QSize codedSize)
{
    return codedSize.height() == 480 ? kNtscRate : kPalRate;
}

} // namespace framelift
