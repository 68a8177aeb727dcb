#include "playback/framefinder.h"

#include "disc/blackbars.h"
#include "disc/timecode.h"
#include "playback/framehistory.h"
#include "playback/framepool.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace framelift {

namespace {

// The player shows no new picture for this long: it has come to rest.
constexpr int kSettleMs = 60;
constexpr int kSettleCapMs = 1000;
// Frames decoded around the estimate (it is within a frame or two while
// counting, within half a second after a seek), and how far to widen when
// the picture is not among them.
constexpr qint64 kBefore = 15, kAfter = 10, kWiden = 40;
// A forward gap this small is read through rather than sought.
constexpr qint64 kReadOn = 12;
// A step back past the history decodes from the key frame when it is at
// most this far back, keeping every frame on the way for the next steps.
constexpr qint64 kFillBack = 30;
// A picture's frame is looked for this far before where counting puts it
// (pictures the player dropped make it earlier) and one after.
constexpr qint64 kDropSlack = 8;
// Pictures looked at before the paused one when that one matches nothing.
constexpr int kTailLook = 8;

std::vector<FrameThumbnail> Candidates(const std::map<qint64, Thumbnail>& thumbs, qint64 lowest = 0,
                                       qint64 highest = std::numeric_limits<qint64>::max())
{
    std::vector<FrameThumbnail> candidates;
    for (auto t = thumbs.lower_bound(lowest); t != thumbs.end() && t->first <= highest; ++t)
        candidates.push_back({t->first, t->second});
    return candidates;
}

} // namespace

FrameFinder::FrameFinder(FrameHistory& history, const FramePool& pool)
    : history_(history)
    , pool_(pool)
{
}

bool FrameFinder::Fail(FoundFrame& r, DiscError error, const QString& why)
{
    r.kind = FoundKind::Failed;
    r.error = error;
    r.detail = why;
    r.frame = {};
    return false;
}

bool FrameFinder::ReadFailed(FoundFrame& r)
{
    return Fail(r, reader_.Error() == DiscError::None ? DiscError::ReadFailed : reader_.Error(), reader_.ErrorDetail());
}

bool FrameFinder::Ensure(const QString& path, DeinterlaceMode mode, int title, FoundFrame& r)
{
    if (path.isEmpty())
        return Fail(r, DiscError::NotADisc, QStringLiteral("no disc is open"));
    if (!opened_ || path_ != path) {
        path_ = path;
        opened_ = reader_.Open(path);
        verify_ = Verify{};
        // The history keeps the decoder's pictures of the frames it holds.
        ReaderOptions o = reader_.Options();
        o.keepSource = true;
        reader_.SetOptions(o);
    }
    if (!opened_)
        return Fail(r, reader_.Error(), reader_.ErrorDetail());
    if (mode_ != mode) {
        // Other pictures now: what was matched stays, the rest is not matched.
        ReaderOptions o = reader_.Options();
        o.deinterlace = mode;
        reader_.SetOptions(o);
        mode_ = mode;
        verify_ = Verify{};
    }
    if ((!reader_.Title() || reader_.Title()->number != title) && !reader_.SelectTitle(title))
        return Fail(r, reader_.Error(), reader_.ErrorDetail());
    r.title = *reader_.Title();
    return true;
}

void FrameFinder::SetSubtitles(int stream)
{
    if (stream == subtitles_)
        return;
    // Other pictures now, as with another deinterlace mode.
    subtitles_ = stream;
    ReaderOptions o = reader_.Options();
    o.subtitleStream = stream;
    reader_.SetOptions(o);
    verify_ = Verify{};
}

// Frames from..to (inclusive) in order, seeking only when the reader is not
// already there; take returns false to stop early.
bool FrameFinder::ReadRange(qint64 from, qint64 to, const std::function<bool(const DecodedFrame&)>& take)
{
    if (reader_.Position() != from && !reader_.Seek(from))
        return false;
    for (qint64 n = from; n <= to; ++n) {
        const std::optional<DecodedFrame> f = reader_.Read();
        if (!f || f->info.frame != n)
            return false;
        if (!take(*f))
            return true;
    }
    return true;
}

FrameInfo FrameFinder::ExactInfo(qint64 frame) const
{
    const TitleInfo& t = *reader_.Title();
    return FrameInfo{t.number, frame, t.ChapterOf(frame), FormatTimecode(frame, t.rate), true};
}

// Numbers the pictures of the history shown before the anchor, newest
// first, against the grids of the frames decoded so far. False when it
// stopped at a picture whose frames are not decoded yet (the anchor then
// stands at the last picture it numbered).
bool FrameFinder::NumberTail(qint64& anchorFrame, quint64& anchorShownAs, int perFrame,
                             const std::map<qint64, Thumbnail>& thumbs, qint64 lowestDecoded)
{
    const std::vector<ShownPicture> pictures = history_.Unnumbered();
    const QSize display = reader_.Title()->displaySize;
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        if (it->shownAs >= anchorShownAs)
            continue;
        const qint64 behind = qint64(anchorShownAs - it->shownAs);
        const qint64 predicted = anchorFrame - (behind + perFrame - 1) / perFrame;
        const qint64 highest = std::min(predicted + 1, perFrame == 1 ? anchorFrame - 1 : anchorFrame);
        const qint64 lowest = std::max<qint64>(0, predicted - kDropSlack);
        if (highest < 0) {
            history_.Number(it->shownAs, FrameInfo{}, display); // before the title's start: not its frame
            continue;
        }
        if (lowest < lowestDecoded)
            return false;
        const FrameMatch m = MatchPicture(it->thumb, Candidates(thumbs, lowest, highest));
        // Kept as a frame only when the whole picture is that frame: a step
        // shows it as the exact frame. The counting that predicts its number
        // does not know where the player jumped, and a picture from before a
        // jump can pass for a frame after it but for a block or two (or the
        // player drew a subtitle over it): it goes, and the reader decodes
        // the frame when a step gets there.
        if (m.certain && m.whole) {
            history_.Number(it->shownAs, ExactInfo(m.frame), display);
            anchorFrame = m.frame;
            anchorShownAs = it->shownAs;
        } else {
            history_.Number(it->shownAs, FrameInfo{}, display); // no match: it goes
        }
    }
    return true;
}

void FrameFinder::Show(int title, qint64 n, FoundFrame& r)
{
    r.kind = FoundKind::Shown;
    if (const std::optional<DecodedFrame> held = history_.Find(title, n)) {
        r.frame = *held;
        return;
    }
    if (n < 0 || n >= r.title.frameCount) {
        Fail(r, DiscError::NoSuchTitle, QStringLiteral("frame %1 is outside the title").arg(n));
        return;
    }
    const qint64 at = reader_.Position();
    qint64 start = n;
    if (at <= n && n - at <= kReadOn) {
        start = at;
    } else if (history_.budget() > 0) {
        const qint64 key = reader_.SeekStart(n);
        if (key >= 0 && n - key <= kFillBack)
            start = key;
    }
    DecodedFrame last;
    const bool read = ReadRange(start, n, [&](const DecodedFrame& f) {
        history_.AddExact(f);
        last = f;
        return true;
    });
    if (!read || last.info.frame != n) {
        ReadFailed(r);
        return;
    }
    r.frame = last;
}

void FrameFinder::Thumbnails(qint64 from, qint64 to, FoundFrame& r, const Cancelled& cancelled)
{
    r.kind = FoundKind::Thumbnails;
    from = std::max<qint64>(0, from);
    to = std::min(to, r.title.frameCount - 1);
    const QuickPictures quick(reader_);
    if (from <= to && !ReadRange(from, to, [&](const DecodedFrame& f) {
            r.thumbs.push_back({f.info.frame, MakeThumbnail(*f.image)});
            return !cancelled();
        }))
        ReadFailed(r);
}

bool FrameFinder::Interlaced()
{
    bool interlaced = false;
    const qint64 count = reader_.Title() ? reader_.Title()->frameCount : 0;
    for (const qint64 from : {qint64(0), count / 2}) {
        if (from < count) {
            ReadRange(from, std::min(count - 1, from + 2), [&](const DecodedFrame& f) {
                interlaced = interlaced || f.interlaced;
                return true;
            });
        }
    }
    return interlaced;
}

QRect FrameFinder::PictureArea()
{
    return FindPictureArea(reader_);
}

void FrameFinder::Identify(const IdentifyRequest& request, FoundFrame& r, const Cancelled& cancelled)
{
    r.kind = FoundKind::Identified;
    // The numbering of the pictures before an earlier pause is over: it
    // counted from that picture, not from this one.
    verify_ = Verify{};
    // Wait until the player has come to rest on its picture.
    quint64 shownAs = 0;
    std::shared_ptr<const QImage> picture = pool_.current(shownAs);
    QElapsedTimer settle, cap;
    settle.start();
    cap.start();
    while (settle.elapsed() < kSettleMs && cap.elapsed() < kSettleCapMs && !cancelled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        quint64 now = 0;
        std::shared_ptr<const QImage> latest = pool_.current(now);
        if (now != shownAs) {
            shownAs = now;
            picture = std::move(latest);
            settle.restart();
        }
    }
    if (cancelled() || !picture) {
        Fail(r, DiscError::None, cancelled() ? QStringLiteral("cancelled") : QStringLiteral("no picture on screen"));
        return;
    }
    const int perFrame = std::max(1, request.picturesPerFrame);
    const qint64 last = r.title.frameCount - 1;
    qint64 estimate = std::max<qint64>(0, request.estimate);
    if (shownAs > request.shownAs)
        estimate += qint64(shownAs - request.shownAs) / perFrame;
    estimate = qBound<qint64>(0, estimate, last);

    const Thumbnail pictureThumb = MakeThumbnail(*picture);
    std::map<qint64, Thumbnail> thumbs;
    std::map<qint64, DecodedFrame> decoded;
    auto decode = [&](qint64 from, qint64 to) {
        return ReadRange(from, to, [&](const DecodedFrame& f) {
            thumbs[f.info.frame] = MakeThumbnail(*f.image);
            decoded[f.info.frame] = f;
            return !cancelled();
        });
    };
    qint64 lo = std::max<qint64>(0, estimate - kBefore), hi = std::min(last, estimate + kAfter);
    if (!decode(lo, hi)) {
        ReadFailed(r);
        return;
    }
    FrameMatch m = MatchPicture(pictureThumb, Candidates(thumbs));
    if (!m.certain && !cancelled()) {
        // Not among them: look wider once, on both sides.
        const qint64 wideLo = std::max<qint64>(0, lo - kWiden), wideHi = std::min(last, hi + kWiden);
        if ((wideLo < lo && !decode(wideLo, lo - 1)) || (wideHi > hi && !decode(hi + 1, wideHi))) {
            ReadFailed(r);
            return;
        }
        lo = wideLo;
        hi = wideHi;
        m = MatchPicture(pictureThumb, Candidates(thumbs));
    }
    if (cancelled()) {
        Fail(r, DiscError::None, QStringLiteral("cancelled"));
        return;
    }
    quint64 frameShownAs = shownAs; // the picture the frame was found from
    if (!m.certain && m.distance > kSameFrameDistance) {
        // The picture matches no frame (the player's last picture can be an
        // odd one when a double-rate filter pauses): the newest picture
        // before it that matches names the frame.
        const std::vector<ShownPicture> tail = history_.Unnumbered();
        int looked = 0;
        for (auto it = tail.rbegin(); it != tail.rend() && looked < kTailLook; ++it) {
            if (it->shownAs >= shownAs)
                continue;
            ++looked;
            const FrameMatch earlier = MatchPicture(it->thumb, Candidates(thumbs));
            if (earlier.certain) {
                m = earlier;
                frameShownAs = it->shownAs;
                break;
            }
        }
    }
    qint64 frame = estimate;
    if (m.certain) {
        frame = m.frame;
    } else if (m.frame >= 0 && m.distance <= kSameFrameDistance) {
        // Frames that look alike (a still scene): of those as near as the
        // nearest, the one nearest the estimate. What is shown next is the
        // reader's frame of that number, so the screen is exact either way.
        qint64 best = m.frame;
        for (const auto& [n, thumb] : thumbs)
            if (ThumbnailDistance(pictureThumb, thumb) < m.distance + kOtherFrameMargin
                && std::abs(n - estimate) < std::abs(best - estimate))
                best = n;
        frame = best;
    }
    r.matched = m.certain;
    r.distance = m.distance;
    const auto found = decoded.find(frame);
    if (found == decoded.end()) {
        Fail(r, DiscError::ReadFailed, QStringLiteral("frame %1 was not decoded").arg(frame));
        return;
    }
    r.frame = found->second;

    // The paused picture shows as the reader's frame; the pictures before it
    // are numbered where they match, the rest in the background.
    history_.Number(shownAs, FrameInfo{}, {});
    history_.Number(frameShownAs, FrameInfo{}, {});
    qint64 anchorFrame = frame;
    quint64 anchorShownAs = frameShownAs;
    const bool done = NumberTail(anchorFrame, anchorShownAs, perFrame, thumbs, lo);
    for (const auto& [n, f] : decoded)
        history_.AddExact(f);
    const std::vector<ShownPicture> older = history_.Unnumbered();
    if (done || older.empty() || older.front().shownAs >= anchorShownAs) {
        history_.DropUnnumbered();
        return;
    }
    verify_ = Verify{};
    verify_.active = true;
    verify_.title = request.title;
    verify_.picturesPerFrame = perFrame;
    verify_.anchorFrame = anchorFrame;
    verify_.anchorShownAs = anchorShownAs;
    const qint64 behind = qint64(anchorShownAs - older.front().shownAs);
    verify_.from = std::max<qint64>(0, anchorFrame - (behind + perFrame - 1) / perFrame - kDropSlack);
    verify_.to = lo;
    verify_.next = verify_.from;
    verify_.thumbs = std::move(thumbs);
}

void FrameFinder::VerifyStep(const QString& path, DeinterlaceMode mode)
{
    FoundFrame scratch;
    if (!verify_.active)
        return;
    if (!Ensure(path, mode, verify_.title, scratch) || !verify_.active) {
        verify_ = Verify{};
        return;
    }
    if (verify_.next >= verify_.to) {
        // Every frame is decoded: number what matches; what matched nothing goes.
        NumberTail(verify_.anchorFrame, verify_.anchorShownAs, verify_.picturesPerFrame, verify_.thumbs, verify_.from);
        history_.DropUnnumbered();
        verify_ = Verify{};
        return;
    }
    if (reader_.Position() != verify_.next && !reader_.Seek(verify_.next)) {
        verify_ = Verify{};
        return;
    }
    const QuickPictures quick(reader_);
    const std::optional<DecodedFrame> f = reader_.Read();
    if (!f || f->info.frame != verify_.next) {
        verify_ = Verify{};
        return;
    }
    verify_.thumbs[verify_.next] = MakeThumbnail(*f->image);
    // The frames the player showed before the pause: steps back show them.
    history_.AddExact(*f);
    ++verify_.next;
}

} // namespace framelift
