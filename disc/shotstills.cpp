#include "disc/shotstills.h"

#include "disc/titlescan.h"

#include <algorithm>

namespace framelift {

namespace {

// The scan's share of the whole work, for the progress told.
constexpr double kScanShare = 0.85;
// A stretch this short is read whole: the still is then the one a scan of
// every frame picks.
constexpr qint64 kReadWhole = 40;

// The measures of frames first..last: [begin, end) in the list.
std::pair<size_t, size_t> IndexRange(const std::vector<FrameMeasure>& ms, FrameStretch s)
{
    const auto byFrame = [](const FrameMeasure& m, qint64 f) { return m.frame < f; };
    const auto b = std::lower_bound(ms.begin(), ms.end(), s.first, byFrame);
    const auto e = std::lower_bound(ms.begin(), ms.end(), s.last + 1, byFrame);
    return {size_t(b - ms.begin()), size_t(e - ms.begin())};
}

// Whether the scan measured every frame of the stretch, one after another.
bool MeasuredWhole(const std::vector<FrameMeasure>& ms, FrameStretch s)
{
    const auto [b, e] = IndexRange(ms, s);
    if (qint64(e - b) != s.last - s.first + 1)
        return false;
    for (size_t i = b + 1; i < e; ++i) {
        if (!ms[i].follows)
            return false;
    }
    return true;
}

// Where the key pictures of a stretch show it steadiest: the group of
// pictures that opens at the sharpest key picture of the longest run of
// them that change least (neither black nor fading when any are not);
// nothing when every key picture is black or none was compared with the
// one before.
std::optional<FrameStretch> SteadyWindow(const std::vector<FrameMeasure>& ms, FrameStretch stretch)
{
    const auto [begin, end] = IndexRange(ms, stretch);
    // Two key pictures in a row, the second compared with the first.
    struct Span {
        size_t from, to;
        float change;
        bool fading;
    };
    std::vector<Span> spans;
    for (size_t i = begin + 1; i < end; ++i) {
        const FrameMeasure& a = ms[i - 1];
        const FrameMeasure& b = ms[i];
        if (b.step > 1 && b.frame - b.step == a.frame && !LooksBlack(a) && !LooksBlack(b))
            spans.push_back({i - 1, i, b.change, FadesBetween(a, b)});
    }
    const bool anySteady = std::any_of(spans.begin(), spans.end(), [](const Span& s) { return !s.fading; });
    if (anySteady)
        std::erase_if(spans, [](const Span& s) { return s.fading; });
    if (spans.empty())
        return std::nullopt;
    float lowest = spans.front().change;
    for (const Span& s : spans)
        lowest = std::min(lowest, s.change);
    const float steadyUpTo = lowest + std::max(2.0f, 0.5f * lowest);
    // The longest run of steady spans; of runs as long, the one that
    // changes least.
    size_t bestFrom = 0, bestLength = 0;
    float bestChange = 0;
    for (size_t i = 0; i < spans.size();) {
        if (spans[i].change > steadyUpTo) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        float change = spans[i].change;
        while (j < spans.size() && spans[j].change <= steadyUpTo && spans[j].from == spans[j - 1].to)
            change += spans[j++].change;
        change /= float(j - i);
        if (j - i > bestLength || (j - i == bestLength && change < bestChange)) {
            bestFrom = i;
            bestLength = j - i;
            bestChange = change;
        }
        i = j;
    }
    // The sharpest key picture of the run, and the group it opens (the
    // run's last one closes the group before it).
    size_t chosen = bestFrom;
    float sharpest = ms[spans[bestFrom].from].sharpness;
    for (size_t k = bestFrom; k < bestFrom + bestLength; ++k) {
        if (ms[spans[k].from].sharpness > sharpest) {
            sharpest = ms[spans[k].from].sharpness;
            chosen = k;
        }
        if (k + 1 == bestFrom + bestLength && ms[spans[k].to].sharpness > sharpest)
            chosen = k;
    }
    return FrameStretch{ms[spans[chosen].from].frame, ms[spans[chosen].to].frame};
}

struct Picking {
    FrameReader& reader;
    const std::atomic<bool>* cancel;
    const std::vector<FrameMeasure>& scanned;
    const std::vector<FrameMeasure>& keys;
    ShotStills& out;

    // The still of a window of frames; false when the reading ended (a
    // cancel, a failure: out says which).
    bool PickIn(FrameStretch window, std::optional<qint64>& still)
    {
        if (MeasuredWhole(scanned, window)) {
            still = PickStill(scanned, window);
            return true;
        }
        std::vector<FrameMeasure> frames;
        switch (MeasureStretch(reader, window.first, window.last, cancel, frames)) {
        case StretchRead::Cancelled:
            out.cancelled = true;
            return false;
        case StretchRead::Failed:
            out.error = reader.Error() != DiscError::None ? reader.Error() : DiscError::ReadFailed;
            out.detail = reader.Error() != DiscError::None
                ? reader.ErrorDetail()
                : QStringLiteral("frame %1 cannot be reached").arg(window.first);
            return false;
        case StretchRead::Done:
            break;
        }
        out.framesRead += qint64(frames.size());
        still = PickStill(frames, window);
        return true;
    }

    bool Pick(FrameStretch stretch, std::optional<qint64>& still)
    {
        std::optional<FrameStretch> window;
        if (stretch.last - stretch.first + 1 > kReadWhole) {
            // Black in every key picture, one a VOBU: black throughout.
            const auto [begin, end] = IndexRange(keys, stretch);
            if (end - begin >= 2
                && std::all_of(keys.begin() + qsizetype(begin), keys.begin() + qsizetype(end), LooksBlack))
                return true;
            window = SteadyWindow(keys, stretch);
        }
        if (window && !PickIn(*window, still))
            return false;
        // Nothing steady and lit in the window, or no window: the whole
        // stretch tells.
        if (!still && (!window || *window != stretch))
            return PickIn(stretch, still);
        return true;
    }
};

} // namespace

ShotStills FindShotStills(FrameReader& reader, StillsPer per, const std::atomic<bool>* cancel,
                          const std::function<void(double done)>& progress)
{
    ShotStills out;
    const TitleInfo* title = reader.Title();
    if (!title) {
        out.error = DiscError::NoSuchTitle;
        out.detail = QStringLiteral("no title is chosen");
        return out;
    }
    const TitleScan scan = ScanTitle(
        reader, cancel,
        [&](qint64 read, qint64 total) {
            if (progress && total > 0)
                progress(kScanShare * double(read) / double(total));
        },
        ScanDepth::Shots);
    out.framesRead = qint64(scan.frames.size());
    const std::vector<FrameStretch> shots = FindShots(scan.frames);
    if (scan.cancelled) {
        out.cancelled = true;
        for (const FrameStretch& shot : shots)
            out.choices.push_back({shot, std::nullopt});
        return out;
    }
    if (!scan.ok()) {
        out.error = scan.error;
        out.detail = scan.detail;
        return out;
    }

    const std::vector<StillSource> sources = StillSources(shots, per, *title);
    for (const StillSource& source : sources)
        out.choices.push_back({source.whole, std::nullopt});

    const ReaderOptions before = reader.Options();
    reader.SetOptions(QuickLookOptions(before));
    Picking picking{reader, cancel, scan.frames, scan.keys, out};
    for (size_t i = 0; i < out.choices.size(); ++i) {
        if (cancel && *cancel) {
            out.cancelled = true;
            break;
        }
        for (const FrameStretch& part : sources[i].parts) {
            if (!picking.Pick(part, out.choices[i].frame))
                break;
            if (out.choices[i].frame)
                break;
        }
        if (!out.ok())
            break;
        if (progress)
            progress(kScanShare + (1 - kScanShare) * double(i + 1) / double(out.choices.size()));
    }
    reader.SetOptions(before);
    reader.Seek(0);
    return out;
}

} // namespace framelift
