#include "disc/stillpicker.h"

#include <algorithm>
#include <cmath>

namespace framelift {

namespace {

// A cut: the histogram moves this far in one frame, and twice as far as
// in any of the two frames each side (a fade moves it as far every frame)...
constexpr float kCut = 0.30f;
constexpr float kPeak = 2.0f;
// ...or at least this far while the pixels change this much, and three
// times more than in the frames around it.
constexpr float kSoftCut = 0.12f;
constexpr float kSoftCutChange = 10.0f;
constexpr float kSoftCutRatio = 3.0f;
// A shot lasts at least this many frames: a flash does not make two.
constexpr qint64 kMinShot = 5;

// Black: dark, or dim and flat (video black is 16).
constexpr float kDark = 28.0f;
constexpr float kDim = 40.0f;
constexpr float kFlat = 10.0f;
// A fade: brightness or contrast going one way over kFadeReach frames
// each side, by at least kFadeStep in all.
constexpr int kFadeReach = 3;
constexpr float kFadeStep = 5.0f;
constexpr float kWobble = 0.3f;
// How far the motion is averaged each side.
constexpr int kMotionReach = 4;

bool Dark(const FrameMeasure& m)
{
    return m.brightness < kDark || (m.brightness < kDim && m.contrast < kFlat);
}

// True when values[from..to] go one way (allowing a wobble) by at least kFadeStep.
template <typename Get>
bool OneWay(const std::vector<FrameMeasure>& ms, size_t from, size_t to, Get get)
{
    bool up = true, down = true;
    for (size_t k = from + 1; k <= to; ++k) {
        const float step = get(ms[k]) - get(ms[k - 1]);
        up = up && step >= -kWobble;
        down = down && step <= kWobble;
    }
    return (up || down) && std::abs(get(ms[to]) - get(ms[from])) >= kFadeStep;
}

// The measures of frames first..last: [begin, end) in the list.
std::pair<size_t, size_t> IndexRange(const std::vector<FrameMeasure>& ms, FrameStretch s)
{
    const auto byFrame = [](const FrameMeasure& m, qint64 f) { return m.frame < f; };
    const auto b = std::lower_bound(ms.begin(), ms.end(), s.first, byFrame);
    const auto e = std::lower_bound(ms.begin(), ms.end(), s.last + 1, byFrame);
    return {size_t(b - ms.begin()), size_t(e - ms.begin())};
}

} // namespace

bool LooksBlack(const FrameMeasure& m)
{
    return Dark(m);
}

bool FadesBetween(const FrameMeasure& a, const FrameMeasure& b)
{
    return std::abs(a.brightness - b.brightness) >= kFadeStep || std::abs(a.contrast - b.contrast) >= kFadeStep;
}

bool CouldCut(const FrameMeasure& m)
{
    return m.follows && m.histogramChange >= std::min(kCut, kSoftCut);
}

std::vector<FrameStretch> FindShots(const std::vector<FrameMeasure>& ms)
{
    std::vector<FrameStretch> shots;
    if (ms.empty())
        return shots;
    // The most a measure reaches in the two frames each side of i.
    auto around = [&](size_t i, float FrameMeasure::*measure) {
        float most = 0;
        for (size_t k = i >= 2 ? i - 2 : 0; k <= i + 2 && k < ms.size(); ++k) {
            if (k != i && ms[k].follows)
                most = std::max(most, ms[k].*measure);
        }
        return most;
    };
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < ms.size(); ++i) {
        const FrameMeasure& m = ms[i];
        if (!m.follows)
            continue;
        const bool cut = (m.histogramChange >= kCut
                          && m.histogramChange >= kPeak * around(i, &FrameMeasure::histogramChange))
            || (m.histogramChange >= kSoftCut && m.change >= kSoftCutChange
                && m.change >= kSoftCutRatio * around(i, &FrameMeasure::change));
        if (cut && m.frame - ms[starts.back()].frame >= kMinShot)
            starts.push_back(i);
    }
    for (size_t k = 0; k < starts.size(); ++k) {
        const qint64 first = ms[starts[k]].frame;
        const qint64 last = k + 1 < starts.size() ? ms[starts[k + 1]].frame - 1 : ms.back().frame;
        shots.push_back({first, last});
    }
    return shots;
}

std::optional<qint64> PickStill(const std::vector<FrameMeasure>& ms, FrameStretch stretch)
{
    const auto [begin, end] = IndexRange(ms, stretch);
    if (begin >= end)
        return std::nullopt;
    const size_t n = end - begin;
    auto at = [&](size_t i) -> const FrameMeasure& { return ms[begin + i]; };

    // Usable: not black and not in a fade.
    std::vector<bool> usable(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= size_t(kFadeReach) ? i - kFadeReach : 0;
        const size_t to = std::min(n - 1, i + kFadeReach);
        const bool fading = to > from
            && (OneWay(ms, begin + from, begin + to, [](const FrameMeasure& m) { return m.brightness; })
                || OneWay(ms, begin + from, begin + to, [](const FrameMeasure& m) { return m.contrast; }));
        usable[i] = !Dark(at(i)) && !fading;
    }
    // Motion: the change from frame to frame averaged around each frame
    // (the stretch's first frame is not compared with what came before it).
    std::vector<float> motion(n, 0);
    for (size_t i = 0; i < n; ++i) {
        float sum = 0;
        int count = 0;
        for (size_t k = i >= size_t(kMotionReach) ? i - kMotionReach : 0; k <= i + kMotionReach && k < n; ++k) {
            if (k > 0 && at(k).follows) {
                sum += at(k).change;
                ++count;
            }
        }
        motion[i] = count ? sum / count : 0;
    }
    float lowest = -1;
    for (size_t i = 0; i < n; ++i) {
        if (usable[i] && (lowest < 0 || motion[i] < lowest))
            lowest = motion[i];
    }
    if (lowest < 0)
        return std::nullopt;
    const float steadyUpTo = lowest + std::max(2.0f, 0.5f * lowest);

    // The longest run of steady frames, then its sharpest frame.
    size_t bestFrom = 0, bestLength = 0;
    for (size_t i = 0; i < n;) {
        if (!usable[i] || motion[i] > steadyUpTo) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && usable[j] && motion[j] <= steadyUpTo && (j == i || at(j).frame == at(j - 1).frame + 1))
            ++j;
        if (j - i > bestLength) {
            bestFrom = i;
            bestLength = j - i;
        }
        i = j;
    }
    size_t sharpest = bestFrom;
    for (size_t i = bestFrom; i < bestFrom + bestLength; ++i) {
        if (at(i).sharpness > at(sharpest).sharpness)
            sharpest = i;
    }
    return at(sharpest).frame;
}

std::vector<StillSource> StillSources(const std::vector<FrameStretch>& shots, StillsPer per, const TitleInfo& title)
{
    std::vector<StillSource> sources;
    if (per == StillsPer::Shot) {
        for (const FrameStretch& shot : shots)
            sources.push_back({shot, {shot}});
        return sources;
    }
    const qint64 lastFrame = title.frameCount - 1;
    for (qsizetype c = 0; c < title.chapters.size(); ++c) {
        const FrameStretch chapter{title.chapters[c].firstFrame,
                                   c + 1 < title.chapters.size() ? title.chapters[c + 1].firstFrame - 1 : lastFrame};
        StillSource source{chapter, {}};
        for (const FrameStretch& shot : shots) {
            const FrameStretch part{std::max(shot.first, chapter.first), std::min(shot.last, chapter.last)};
            if (part.first <= part.last)
                source.parts.push_back(part);
        }
        // Longest first; of parts as long, the earlier.
        std::stable_sort(source.parts.begin(), source.parts.end(), [](const FrameStretch& a, const FrameStretch& b) {
            return a.last - a.first > b.last - b.first;
        });
        sources.push_back(std::move(source));
    }
    return sources;
}

std::vector<StillChoice> ChooseStills(const std::vector<FrameMeasure>& ms, StillsPer per, const TitleInfo& title)
{
    std::vector<StillChoice> choices;
    for (const StillSource& source : StillSources(FindShots(ms), per, title)) {
        StillChoice choice{source.whole, std::nullopt};
        for (const FrameStretch& part : source.parts) {
            choice.frame = PickStill(ms, part);
            if (choice.frame)
                break;
        }
        choices.push_back(choice);
    }
    return choices;
}

} // namespace framelift
