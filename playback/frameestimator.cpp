#include "playback/frameestimator.h"

#include "disc/timecode.h"

#include <algorithm>
#include <cstdlib>

namespace framelift {

void FrameEstimator::Restart(quint64 shown)
{
    chapterTitle_ = -1;
    counting_ = true;
    base_ = shown;
    baseFrame_ = 0;
    title_ = -1;
    timeMs_ = -1;
}

void FrameEstimator::Seeked()
{
    counting_ = false;
    timeMs_ = -1; // the step before the seek says nothing about the frames after it
}

void FrameEstimator::Rebase(quint64 shown, qint64 frame)
{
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
            counting_ = true;
            base_ = shown > 0 ? shown - 1 : 0;
            baseFrame_ = 0;
            timeMs_ = -1;
        }
        title_ = title;
    }
    // libVLC's time wobbles by a few milliseconds between its steps; only a
    // move of three frames or more is a step.
    if (timeMs < 0 || (timeMs_ >= 0 && std::abs(timeMs - timeMs_) < 3 * MsOfFrame(1, rate)))
        return;
    timeMs_ = timeMs;
    timeShown_ = shown;
    // While counting, the count is the truth: learn how far the time runs ahead.
    if (counting_ && shown > base_)
        leadMs_ = timeMs - MsOfFrame(Frame(rate, shown), rate);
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
    if (timeMs_ < 0)
        return -1;
    const qint64 since = shown > timeShown_ ? qint64(shown - timeShown_) / perFrame_ : 0;
    return std::max<qint64>(0, FrameAtMs(std::max<qint64>(0, timeMs_ - leadMs_), rate) + since);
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
