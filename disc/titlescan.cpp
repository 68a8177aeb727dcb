#include "disc/titlescan.h"

#include "disc/stillpicker.h"

#include <algorithm>
#include <cmath>

namespace framelift {

namespace {
// A quarter of the coded size each way (180x144 for PAL): enough to see a
// cut, a fade and which frames are sharper, four times fewer pixels to decode.
constexpr int kScanLowres = 2;
constexpr qint64 kProgressEvery = 250;

// Between two key pictures something may have happened (a cut, a fade, a
// flash) when the second differs from the first this much...
constexpr float kLookHistogram = 0.08f;
constexpr float kLookBrightness = 4.0f;
constexpr float kLookContrast = 4.0f;
// ...or its pixels changed this much, and this many times more than is
// usual between the key pictures around it (grain and steady motion
// change them all alike).
constexpr float kLookChange = 6.0f;
constexpr float kLookOverUsual = 1.6f;
constexpr int kUsualReach = 6;
// A frame read one by one looks like its key picture when its brightness
// and contrast are this close.
constexpr float kSameLook = 2.0f;
// The shot finder weighs a frame's change against the two frames each side,
// and those only when they were compared with the frame before them: a
// stretch read one by one starts this many frames before its first key
// picture (which may begin a shot), and ends this many after the last frame
// the shot finder could cut at. A frame it could cut at that comes too soon
// after a stretch's start has the stretch start earlier.
constexpr qint64 kContext = 2;
constexpr qint64 kLead = kContext + 1;

struct Reading {
    FrameReader& reader;
    const std::atomic<bool>* cancel;
    FrameMeasurer measurer;
    qint64 lastFrame = -1; // the last frame measured in the current run

    bool Cancelled() const { return cancel && *cancel; }

    // The next picture measured against the last one read; nothing at the
    // end (or on a failure: the reader's Error() tells).
    std::optional<FrameMeasure> Next()
    {
        FrameMeasure measure;
        const std::optional<FrameInfo> info
            = reader.ReadLuma([&](const LumaView& luma) { measure = measurer.Measure(luma, -1); });
        if (!info)
            return std::nullopt;
        measure.frame = info->frame;
        measure.step = measure.follows && lastFrame >= 0 ? info->frame - lastFrame : 0;
        if (measure.step <= 0) {
            measure.change = measure.histogramChange = 0;
            measure.step = 0;
        }
        measure.follows = measure.step == 1;
        lastFrame = info->frame;
        return measure;
    }
};

float Median(std::vector<float> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Whether the frames between key picture i-1 and key picture i are read one by one.
bool LookCloser(const std::vector<FrameMeasure>& keys, size_t i)
{
    const FrameMeasure& m = keys[i];
    if (m.step == 0)
        return true; // not compared: nothing tells what lies between
    const FrameMeasure& before = keys[i - 1];
    if (m.histogramChange >= kLookHistogram || std::abs(m.brightness - before.brightness) >= kLookBrightness
        || std::abs(m.contrast - before.contrast) >= kLookContrast)
        return true;
    std::vector<float> around;
    for (size_t k = i >= size_t(kUsualReach) ? i - kUsualReach : 1; k <= i + kUsualReach && k < keys.size(); ++k) {
        if (k != i && keys[k].step > 0)
            around.push_back(keys[k].change);
    }
    return m.change >= kLookChange && m.change >= kLookOverUsual * Median(std::move(around));
}

} // namespace

ReaderOptions QuickLookOptions(ReaderOptions options)
{
    options.deinterlace = DeinterlaceMode::Off;
    options.displaySize = false;
    options.subtitleStream = -1;
    options.keepSource = false;
    options.lowres = kScanLowres;
    options.keyPicturesOnly = false;
    return options;
}

StretchRead MeasureStretch(FrameReader& reader, qint64 first, qint64 last, const std::atomic<bool>* cancel,
                           std::vector<FrameMeasure>& frames)
{
    if (!reader.Seek(first))
        return StretchRead::Failed;
    Reading reading{reader, cancel, {}};
    for (;;) {
        if (reading.Cancelled())
            return StretchRead::Cancelled;
        std::optional<FrameMeasure> m = reading.Next();
        if (!m || m->frame > last)
            break;
        frames.push_back(*m);
        if (m->frame == last)
            break;
    }
    return reader.Error() == DiscError::None ? StretchRead::Done : StretchRead::Failed;
}

TitleScan ScanTitle(FrameReader& reader, const std::atomic<bool>* cancel,
                    const std::function<void(qint64 read, qint64 total)>& progress, ScanDepth depth)
{
    TitleScan scan;
    const TitleInfo* title = reader.Title();
    if (!title) {
        scan.error = DiscError::NoSuchTitle;
        scan.detail = QStringLiteral("no title is chosen");
        return scan;
    }
    const qint64 total = title->frameCount;
    const ReaderOptions before = reader.Options();
    ReaderOptions quick = QuickLookOptions(before);
    quick.keyPicturesOnly = depth == ScanDepth::Shots;
    reader.SetOptions(quick);

    auto failed = [&] {
        if (reader.Error() == DiscError::None)
            return false;
        scan.error = reader.Error();
        scan.detail = reader.ErrorDetail();
        return true;
    };
    // What was measured: the key pictures and the frames read one by one,
    // both in frame order; a frame read one by one and compared with the
    // frame before tells more than its key picture's look.
    std::vector<FrameMeasure> keys;
    std::vector<FrameMeasure> dense;
    auto collect = [&] {
        scan.frames.clear();
        scan.frames.reserve(keys.size() + dense.size());
        size_t k = 0, d = 0;
        while (k < keys.size() || d < dense.size()) {
            if (d == dense.size() || (k < keys.size() && keys[k].frame < dense[d].frame)) {
                FrameMeasure key = keys[k++];
                // Compared with a key picture the frames read one by one
                // now come after: compared with none in the list.
                if (key.step > 0 && (scan.frames.empty() || scan.frames.back().frame != key.frame - key.step)) {
                    key.step = 0;
                    key.change = key.histogramChange = 0;
                }
                scan.frames.push_back(key);
            } else if (k == keys.size() || dense[d].frame < keys[k].frame) {
                scan.frames.push_back(dense[d++]);
            } else {
                scan.frames.push_back(dense[d].step > 0 ? dense[d] : keys[k]);
                ++k;
                ++d;
            }
        }
    };
    auto finish = [&] {
        reader.SetOptions(before);
        reader.Seek(0);
        return std::move(scan);
    };
    // The ends a reading can come to before the title's: a frame the reader
    // cannot seek to, and Cancel (what was measured so far is kept).
    auto unreachable = [&](const QString& what) {
        if (!failed()) {
            scan.error = DiscError::ReadFailed;
            scan.detail = what;
        }
        return finish();
    };
    auto cancelled = [&] {
        scan.cancelled = true;
        collect();
        return finish();
    };

    // First the key pictures alone, each against the one before.
    qint64 nextProgress = 0;
    if (depth == ScanDepth::Shots) {
        Reading reading{reader, cancel, {}};
        if (!reader.Seek(0))
            return unreachable(QStringLiteral("the title's first frame cannot be reached"));
        for (;;) {
            if (reading.Cancelled())
                return cancelled();
            const std::optional<FrameMeasure> m = reading.Next();
            if (!m)
                break;
            keys.push_back(*m);
            if (progress && m->frame >= nextProgress) {
                progress(m->frame, total);
                nextProgress = m->frame + kProgressEvery;
            }
        }
        if (failed())
            return finish();
    }

    // Then every frame of the groups where something may have happened, and
    // of the ends of the title the key pictures do not close.
    struct Stretch {
        qint64 first, last;
    };
    std::vector<Stretch> closer;
    auto add = [&](qint64 first, qint64 last) {
        if (first > last)
            return;
        if (!closer.empty() && first <= closer.back().last + 1)
            closer.back().last = std::max(closer.back().last, last);
        else
            closer.push_back({first, last});
    };
    if (depth == ScanDepth::EveryFrame || keys.empty()) {
        add(0, total - 1);
    } else {
        add(0, keys.front().frame);
        for (size_t i = 1; i < keys.size(); ++i) {
            if (LookCloser(keys, i))
                add(std::max<qint64>(0, keys[i - 1].frame - kLead), keys[i].frame);
        }
        add(std::max<qint64>(0, keys.back().frame - kLead), total - 1);
    }
    if (quick.keyPicturesOnly) {
        quick.keyPicturesOnly = false;
        reader.SetOptions(quick);
    }
    dense.reserve(depth == ScanDepth::EveryFrame ? size_t(std::max<qint64>(0, total)) : 0);
    // A key picture the disc gives no time stamp is numbered by counting
    // on, which the pictures skipped before it can put off: where the frame
    // read one by one under its number does not look like it, the reading
    // goes on to the next key picture.
    auto keyAt = [&](qint64 frame) -> const FrameMeasure* {
        const auto it = std::lower_bound(keys.begin(), keys.end(), frame,
                                         [](const FrameMeasure& m, qint64 f) { return m.frame < f; });
        return it != keys.end() && it->frame == frame ? &*it : nullptr;
    };
    auto nextKeyAfter = [&](qint64 frame) -> qint64 {
        const auto it = std::upper_bound(keys.begin(), keys.end(), frame,
                                         [](qint64 f, const FrameMeasure& m) { return f < m.frame; });
        return it != keys.end() ? it->frame : total - 1;
    };
    Reading reading{reader, cancel, {}};
    qint64 readUpTo = -1;
    // Where each run of frames read one after another began: its first
    // frame and its place in dense.
    struct Run {
        qint64 first;
        size_t at;
    };
    std::vector<Run> runs;
    for (size_t c = 0; c < closer.size(); ++c) {
        Stretch s = closer[c];
        if (s.last <= readUpTo)
            continue;
        // A seek decodes from the start of the VOBU it lands in: when the
        // reading already stands there, it reads on through the frames
        // between instead (long VOBUs make a seek dear), and passes them
        // over as a seek would.
        qint64 passOver = -1;
        if (readUpTo < 0 || s.first > readUpTo + 1) {
            reading.measurer.Forget();
            reading.lastFrame = -1;
            if (readUpTo >= 0 && reader.SeekStart(s.first) <= readUpTo + 1)
                passOver = s.first;
            else if (!reader.Seek(s.first))
                return unreachable(QStringLiteral("frame %1 cannot be reached").arg(s.first));
            runs.push_back({s.first, dense.size()});
        }
        qint64 until = s.last;
        bool keyLooked = false;
        bool again = false;
        for (;;) {
            if (reading.Cancelled())
                return cancelled();
            std::optional<FrameMeasure> m = reading.Next();
            if (!m)
                break;
            if (passOver >= 0) {
                if (m->frame < passOver)
                    continue;
                // The first frame kept, compared with none as after a seek.
                passOver = -1;
                m->step = 0;
                m->follows = false;
                m->change = m->histogramChange = 0;
            }
            dense.push_back(*m);
            readUpTo = m->frame;
            if (depth == ScanDepth::EveryFrame && progress && m->frame >= nextProgress) {
                progress(m->frame, total);
                nextProgress = m->frame + kProgressEvery;
            }
            if (CouldCut(*m)) {
                const Run& run = runs.back();
                if (run.first > 0 && m->frame - run.first <= kContext) {
                    // Weighed against too few frames before it: the run
                    // starts earlier, read again with the one before it
                    // when they would meet.
                    qint64 first = std::max<qint64>(0, run.first - kLead);
                    dense.resize(run.at);
                    runs.pop_back();
                    if (!runs.empty() && first <= dense.back().frame + 1) {
                        first = runs.back().first;
                        dense.resize(runs.back().at);
                        runs.pop_back();
                    }
                    readUpTo = dense.empty() ? -1 : dense.back().frame;
                    closer[c] = {first, std::max(s.last, m->frame)};
                    again = true;
                    break;
                }
                until = std::max(until, m->frame + kContext);
            }
            if (m->frame >= s.last && !keyLooked) {
                keyLooked = true;
                const FrameMeasure* key = keyAt(m->frame);
                if (key && (std::abs(key->brightness - m->brightness) > kSameLook
                            || std::abs(key->contrast - m->contrast) > kSameLook)
                    && nextKeyAfter(m->frame) > m->frame) {
                    s.last = nextKeyAfter(m->frame);
                    until = std::max(until, s.last);
                    keyLooked = false;
                }
            }
            if (m->frame >= s.last && m->frame >= until)
                break;
        }
        if (failed())
            return finish();
        if (again)
            --c;
    }

    collect();
    scan.keys = std::move(keys);
    if (progress)
        progress(total, total);
    return finish();
}

} // namespace framelift
