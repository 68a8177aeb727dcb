#include "playback/exactframeworker.h"

#include "disc/framereader.h"
#include "disc/timecode.h"
#include "playback/framehistory.h"
#include "playback/framematch.h"
#include "playback/framepool.h"

#include <QElapsedTimer>

#include <algorithm>

#include <chrono>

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

using Clock = std::chrono::steady_clock;

} // namespace

// What lives on the worker's thread.
struct ExactFrameWorker::Worker {
    FrameReader reader;
    QString path;
    bool opened = false;
    DeinterlaceMode mode = kDefaultDeinterlace;
    bool modeSet = false;

    // Numbering the older pictures of the history, step by step.
    struct Verify {
        bool active = false;
        quint64 generation = 0;
        int title = 0;
        int picturesPerFrame = 1;
        qint64 anchorFrame = 0;  // a picture known to be this frame...
        quint64 anchorShownAs = 0; // ...shown as this
        qint64 from = 0, to = 0; // frames to decode: from..to-1
        qint64 next = 0;
        std::map<qint64, Thumbnail> thumbs;
    } verify;
};

ExactFrameWorker::ExactFrameWorker(FrameHistory& history, const FramePool& pool, std::function<void()> notify)
    : history_(history)
    , pool_(pool)
    , notify_(std::move(notify))
    , worker_(std::make_unique<Worker>())
{
    thread_ = std::thread([this] { Run(); });
}

ExactFrameWorker::~ExactFrameWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
        requests_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void ExactFrameWorker::SetDisc(const QString& path)
{
    {
        std::lock_guard lock(mutex_);
        disc_ = path;
        ++generation_;
        requests_.clear();
        titles_.clear();
        interlaced_.clear();
    }
    wake_.notify_all();
}

void ExactFrameWorker::SetDeinterlace(DeinterlaceMode mode)
{
    std::lock_guard lock(mutex_);
    deinterlace_ = mode;
}

quint64 ExactFrameWorker::Post(Request request)
{
    quint64 id;
    {
        std::lock_guard lock(mutex_);
        id = request.id = nextId_++;
        requests_.push_back(std::move(request));
    }
    wake_.notify_all();
    return id;
}

quint64 ExactFrameWorker::RequestIdentify(const Identify& identify)
{
    Request r;
    r.type = Request::Identify;
    r.identify = identify;
    r.title = identify.title;
    return Post(r);
}

quint64 ExactFrameWorker::RequestShow(int title, qint64 frame)
{
    Request r;
    r.type = Request::Show;
    r.title = title;
    r.frame = frame;
    return Post(r);
}

quint64 ExactFrameWorker::RequestThumbnails(int title, qint64 from, qint64 to)
{
    Request r;
    r.type = Request::Thumbnails;
    r.title = title;
    r.frame = from;
    r.to = to;
    return Post(r);
}

void ExactFrameWorker::Cancel()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    requests_.clear();
}

std::optional<ExactFrameWorker::Result> ExactFrameWorker::TakeResult()
{
    std::lock_guard lock(mutex_);
    if (results_.empty())
        return std::nullopt;
    Result r = std::move(results_.front());
    results_.pop_front();
    return r;
}

bool ExactFrameWorker::WaitForResult(quint64 request, int ms)
{
    std::unique_lock lock(mutex_);
    return resulted_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        if (lastDone_ >= request)
            return true;
        // Dropped by a cancel: it will never come.
        return !busy_ && std::none_of(requests_.begin(), requests_.end(), [&](const Request& r) { return r.id == request; });
    });
}

bool ExactFrameWorker::Idle() const
{
    std::lock_guard lock(mutex_);
    return !busy_ && requests_.empty();
}

std::optional<TitleInfo> ExactFrameWorker::Title(int title, int ms)
{
    {
        std::lock_guard lock(mutex_);
        if (const auto it = titles_.find(title); it != titles_.end())
            return it->second;
    }
    Request r;
    r.type = Request::Prepare;
    r.title = title;
    const quint64 id = Post(r);
    WaitForResult(id, ms);
    std::lock_guard lock(mutex_);
    if (const auto it = titles_.find(title); it != titles_.end())
        return it->second;
    return std::nullopt;
}

std::optional<bool> ExactFrameWorker::Interlaced(int title, int ms)
{
    {
        std::lock_guard lock(mutex_);
        if (const auto it = interlaced_.find(title); it != interlaced_.end())
            return it->second;
    }
    Request r;
    r.type = Request::Probe;
    r.title = title;
    const quint64 id = Post(r);
    WaitForResult(id, ms);
    std::lock_guard lock(mutex_);
    if (const auto it = interlaced_.find(title); it != interlaced_.end())
        return it->second;
    return std::nullopt;
}

// ---- the worker's thread ------------------------------------------------------

void ExactFrameWorker::Run()
{
    Worker& w = *worker_;
    auto failed = [&](Result& r, DiscError e, const QString& why) {
        r.kind = Kind::Failed;
        r.error = e;
        r.detail = why;
        r.frame = {};
    };
    // The reader on the player's disc, in the current mode, on that title.
    auto ensure = [&](const QString& path, DeinterlaceMode mode, int title, Result& r) -> bool {
        if (path.isEmpty()) {
            failed(r, DiscError::NotADisc, QStringLiteral("no disc is open"));
            return false;
        }
        if (!w.opened || w.path != path) {
            w.path = path;
            w.opened = w.reader.Open(path);
            w.verify.active = false;
        }
        if (!w.opened) {
            failed(r, w.reader.Error(), w.reader.ErrorDetail());
            return false;
        }
        if (!w.modeSet || w.mode != mode) {
            ReaderOptions o = w.reader.Options();
            o.deinterlace = mode;
            w.reader.SetOptions(o);
            w.mode = mode;
            w.modeSet = true;
        }
        if (!w.reader.Title() || w.reader.Title()->number != title) {
            if (!w.reader.SelectTitle(title)) {
                failed(r, w.reader.Error(), w.reader.ErrorDetail());
                return false;
            }
            std::lock_guard lock(mutex_);
            titles_[title] = *w.reader.Title();
        }
        r.title = *w.reader.Title();
        return true;
    };
    auto cancelled = [&](quint64 generation) {
        std::lock_guard lock(mutex_);
        return generation != generation_ || stop_;
    };
    // Reads frames from..to (inclusive) in order, seeking only when the
    // reader is not already there.
    auto readRange = [&](qint64 from, qint64 to, const std::function<bool(const DecodedFrame&)>& take) -> bool {
        if (w.reader.Position() != from && !w.reader.Seek(from))
            return false;
        for (qint64 n = from; n <= to; ++n) {
            const std::optional<DecodedFrame> f = w.reader.Read();
            if (!f || f->info.frame != n)
                return false;
            if (!take(*f))
                return true;
        }
        return true;
    };
    auto exactInfo = [&](qint64 frame) {
        const TitleInfo& t = *w.reader.Title();
        return FrameInfo{t.number, frame, t.ChapterOf(frame), FormatTimecode(frame, t.rate), true};
    };
    // Numbers the pictures of the history shown before the anchor, newest
    // first, against the thumbnails of the frames decoded so far; returns
    // false when it stopped at a picture whose frames are not decoded yet
    // (the anchor then stands at the last picture it numbered).
    auto numberTail = [&](qint64& anchorFrame, quint64& anchorShownAs, int perFrame,
                          const std::map<qint64, Thumbnail>& thumbs, qint64 lowestDecoded) -> bool {
        std::vector<ShownPicture> pictures = history_.Unnumbered();
        const QSize display = w.reader.Title()->displaySize;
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
            std::vector<FrameThumbnail> candidates;
            for (auto t = thumbs.lower_bound(lowest); t != thumbs.end() && t->first <= highest; ++t)
                candidates.push_back({t->first, t->second});
            const FrameMatch m = MatchPicture(MakeThumbnail(*it->image), candidates);
            if (m.certain) {
                history_.Number(it->shownAs, exactInfo(m.frame), display);
                anchorFrame = m.frame;
                anchorShownAs = it->shownAs;
            } else {
                history_.Number(it->shownAs, FrameInfo{}, display); // no match: it goes
            }
        }
        return true;
    };

    for (;;) {
        Request request;
        bool haveRequest = false;
        quint64 generation;
        QString path;
        DeinterlaceMode mode;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] {
                return stop_ || !requests_.empty() || (w.verify.active && w.verify.generation == generation_);
            });
            if (stop_)
                return;
            generation = generation_;
            path = disc_;
            mode = deinterlace_;
            if (!requests_.empty()) {
                request = std::move(requests_.front());
                requests_.pop_front();
                haveRequest = true;
                busy_ = true;
            }
        }
        if (w.modeSet && w.mode != mode)
            w.verify.active = false; // other pictures now: what was matched stays, the rest is not matched

        if (!haveRequest) {
            // One frame of the background numbering, then look for requests again.
            Worker::Verify& v = w.verify;
            Result scratch;
            if (!ensure(path, mode, v.title, scratch) || v.next > v.to - 1) {
                if (w.reader.Title() && w.reader.Title()->number == v.title) {
                    qint64 anchorFrame = v.anchorFrame;
                    quint64 anchorShownAs = v.anchorShownAs;
                    numberTail(anchorFrame, anchorShownAs, v.picturesPerFrame, v.thumbs, v.from);
                }
                history_.DropUnnumbered(); // what matched nothing goes
                v.active = false;
                v.thumbs.clear();
                continue;
            }
            if (w.reader.Position() != v.next && !w.reader.Seek(v.next)) {
                v.active = false;
                continue;
            }
            const std::optional<DecodedFrame> f = w.reader.Read();
            if (!f || f->info.frame != v.next) {
                v.active = false;
                continue;
            }
            v.thumbs[v.next] = MakeThumbnail(*f->image);
            ++v.next;
            continue;
        }

        Result result;
        result.request = request.id;
        switch (request.type) {
        case Request::Prepare:
            result.kind = Kind::Shown;
            ensure(path, mode, request.title, result);
            result.frame = {};
            break;
        case Request::Thumbnails: {
            result.kind = Kind::Thumbnails;
            if (!ensure(path, mode, request.title, result))
                break;
            const qint64 from = std::max<qint64>(0, request.frame);
            const qint64 to = std::min(request.to, result.title.frameCount - 1);
            if (from <= to
                && !readRange(from, to, [&](const DecodedFrame& f) {
                       result.thumbs.push_back({f.info.frame, MakeThumbnail(*f.image)});
                       return !cancelled(generation);
                   }))
                failed(result, DiscError::ReadFailed, w.reader.ErrorDetail());
            break;
        }
        case Request::Probe: {
            result.kind = Kind::Shown;
            if (!ensure(path, mode, request.title, result))
                break;
            bool interlaced = false;
            const qint64 count = result.title.frameCount;
            for (const qint64 from : {qint64(0), count / 2}) {
                readRange(from, std::min(count - 1, from + 2), [&](const DecodedFrame& f) {
                    interlaced = interlaced || f.interlaced;
                    return true;
                });
            }
            std::lock_guard lock(mutex_);
            interlaced_[request.title] = interlaced;
            break;
        }
        case Request::Show: {
            result.kind = Kind::Shown;
            if (const std::optional<DecodedFrame> held = history_.Find(request.title, request.frame)) {
                result.frame = *held;
                if (ensure(path, mode, request.title, result))
                    result.kind = Kind::Shown;
                break;
            }
            if (!ensure(path, mode, request.title, result))
                break;
            const qint64 n = request.frame;
            if (n < 0 || n >= result.title.frameCount) {
                failed(result, DiscError::NoSuchTitle, QStringLiteral("frame %1 is outside the title").arg(n));
                break;
            }
            const qint64 at = w.reader.Position();
            qint64 start = n;
            if (at <= n && n - at <= kReadOn) {
                start = at;
            } else if (history_.budget() > 0) {
                const qint64 key = w.reader.SeekStart(n);
                if (key >= 0 && n - key <= kFillBack)
                    start = key;
            }
            DecodedFrame last;
            const bool read = readRange(start, n, [&](const DecodedFrame& f) {
                history_.AddExact(f);
                last = f;
                return true;
            });
            if (!read || last.info.frame != n) {
                failed(result, w.reader.Error() == DiscError::None ? DiscError::ReadFailed : w.reader.Error(),
                       w.reader.ErrorDetail());
                break;
            }
            result.frame = last;
            break;
        }
        case Request::Identify: {
            result.kind = Kind::Identified;
            const Identify& id = request.identify;
            if (id.title <= 0) {
                failed(result, DiscError::NoSuchTitle, QStringLiteral("the player shows no title"));
                break;
            }
            if (!ensure(path, mode, id.title, result))
                break;
            // Wait until the player has come to rest on its picture.
            quint64 shownAs = 0;
            std::shared_ptr<const QImage> picture = pool_.current(shownAs);
            QElapsedTimer settle, cap;
            settle.start();
            cap.start();
            while (settle.elapsed() < kSettleMs && cap.elapsed() < kSettleCapMs && !cancelled(generation)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                quint64 now = 0;
                std::shared_ptr<const QImage> latest = pool_.current(now);
                if (now != shownAs) {
                    shownAs = now;
                    picture = std::move(latest);
                    settle.restart();
                }
            }
            if (cancelled(generation)) {
                failed(result, DiscError::None, QStringLiteral("cancelled"));
                break;
            }
            if (!picture) {
                failed(result, DiscError::None, QStringLiteral("the player shows no picture"));
                break;
            }
            const int perFrame = std::max(1, id.picturesPerFrame);
            const qint64 last = result.title.frameCount - 1;
            qint64 estimate = id.estimate >= 0 ? id.estimate : 0;
            if (shownAs > id.shownAs)
                estimate += qint64(shownAs - id.shownAs) / perFrame;
            estimate = qBound<qint64>(0, estimate, last);

            const Thumbnail pictureThumb = MakeThumbnail(*picture);
            std::map<qint64, Thumbnail> thumbs;
            std::map<qint64, DecodedFrame> decoded;
            qint64 lo = std::max<qint64>(0, estimate - kBefore), hi = std::min(last, estimate + kAfter);
            auto decode = [&](qint64 from, qint64 to) {
                return readRange(from, to, [&](const DecodedFrame& f) {
                    thumbs[f.info.frame] = MakeThumbnail(*f.image);
                    decoded[f.info.frame] = f;
                    return !cancelled(generation);
                });
            };
            auto match = [&] {
                std::vector<FrameThumbnail> candidates;
                for (const auto& [frame, thumb] : thumbs)
                    candidates.push_back({frame, thumb});
                return MatchPicture(pictureThumb, candidates);
            };
            if (!decode(lo, hi)) {
                failed(result, w.reader.Error() == DiscError::None ? DiscError::ReadFailed : w.reader.Error(),
                       w.reader.ErrorDetail());
                break;
            }
            FrameMatch m = match();
            if (!m.certain && !cancelled(generation)) {
                // Not among them: look wider once, on both sides.
                const qint64 wideLo = std::max<qint64>(0, lo - kWiden), wideHi = std::min(last, hi + kWiden);
                if ((wideLo < lo && !decode(wideLo, lo - 1)) || (wideHi > hi && !decode(hi + 1, wideHi))) {
                    failed(result, DiscError::ReadFailed, w.reader.ErrorDetail());
                    break;
                }
                lo = wideLo;
                hi = wideHi;
                m = match();
            }
            if (cancelled(generation)) {
                failed(result, DiscError::None, QStringLiteral("cancelled"));
                break;
            }
            qint64 frame = estimate;
            quint64 frameShownAs = shownAs; // the picture the frame was found from
            if (!m.certain && m.distance > kSameFrameDistance) {
                // The picture matches no frame (the player's last picture
                // can be an odd one when a double-rate filter pauses): the
                // newest picture before it that matches names the frame.
                std::vector<FrameThumbnail> candidates;
                for (const auto& [n, thumb] : thumbs)
                    candidates.push_back({n, thumb});
                const std::vector<ShownPicture> tail = history_.Unnumbered();
                int looked = 0;
                for (auto it = tail.rbegin(); it != tail.rend() && looked < kTailLook; ++it) {
                    if (it->shownAs >= shownAs)
                        continue;
                    ++looked;
                    const FrameMatch earlier = MatchPicture(MakeThumbnail(*it->image), candidates);
                    if (earlier.certain) {
                        m = earlier;
                        frameShownAs = it->shownAs;
                        break;
                    }
                }
            }
            if (m.certain) {
                frame = m.frame;
            } else if (m.frame >= 0 && m.distance <= kSameFrameDistance) {
                // Frames that look alike (a still scene): of those as near as
                // the nearest, the one nearest the estimate. What is shown
                // next is the reader's frame of that number, so the screen is
                // exact either way.
                qint64 best = m.frame;
                for (const auto& [n, thumb] : thumbs)
                    if (ThumbnailDistance(pictureThumb, thumb) < m.distance + kOtherFrameMargin
                        && std::abs(n - estimate) < std::abs(best - estimate))
                        best = n;
                frame = best;
            }
            result.matched = m.certain;
            result.distance = m.distance;
            const auto it = decoded.find(frame);
            if (it == decoded.end()) {
                failed(result, DiscError::ReadFailed, QStringLiteral("frame %1 was not decoded").arg(frame));
                break;
            }
            result.frame = it->second;

            // The paused picture shows as the reader's frame; the pictures
            // before it are numbered where they match, the rest later.
            history_.Number(shownAs, FrameInfo{}, {});
            history_.Number(frameShownAs, FrameInfo{}, {});
            qint64 anchorFrame = frame;
            quint64 anchorShownAs = frameShownAs;
            const bool done = numberTail(anchorFrame, anchorShownAs, perFrame, thumbs, lo);
            for (const auto& [n, f] : decoded)
                history_.AddExact(f);
            if (!done) {
                const std::vector<ShownPicture> older = history_.Unnumbered();
                if (!older.empty() && older.front().shownAs < anchorShownAs) {
                    Worker::Verify& v = w.verify;
                    v = Worker::Verify{};
                    v.active = true;
                    v.generation = generation;
                    v.title = id.title;
                    v.picturesPerFrame = perFrame;
                    v.anchorFrame = anchorFrame;
                    v.anchorShownAs = anchorShownAs;
                    const qint64 behind = qint64(anchorShownAs - older.front().shownAs);
                    v.from = std::max<qint64>(0, anchorFrame - (behind + perFrame - 1) / perFrame - kDropSlack);
                    v.to = lo;
                    v.next = v.from;
                    v.thumbs = thumbs;
                }
            } else {
                history_.DropUnnumbered();
            }
            break;
        }
        }

        // Questions about a title answer through the title tables, not as results.
        const bool quiet = request.type == Request::Prepare || request.type == Request::Probe;
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            lastDone_ = std::max(lastDone_, request.id);
            if (!quiet)
                results_.push_back(std::move(result));
        }
        resulted_.notify_all();
        if (!quiet && notify_)
            notify_();
    }
}

} // namespace framelift
