/*
 * A thread owning a FrameFinder answers requests queued from the owner's thread. Post stamps each
 * request with a rising id. Run takes requests one at a time, prepares the title with Ensure, then
 * does the request's work. Show, Thumbnails and Identify put a FoundFrame on results_ and call
 * notify_; Prepare, Probe and Bars only fill the per-title tables that Ask reads. SetDisc, Cancel
 * and the destructor raise generation_, which drops the queue and tells work under way it is
 * cancelled. With no request waiting, the thread advances the finder's verification one step at a
 * time for the generation that started it.
 */
#include "playback/exactframeworker.h"

#include <algorithm>
#include <chrono>

namespace framelift {

ExactFrameWorker::ExactFrameWorker(FrameHistory& history, const FramePool& pool, std::function<void()> notify)
    : history_(history)
    , pool_(pool)
    , notify_(std::move(notify))
    , finder_(std::make_unique<FrameFinder>(history, pool))
{
    // Started last, in the body, because Run reads finder_ and the other members at once.
    thread_ = std::thread([this] { Run(); });
}

ExactFrameWorker::~ExactFrameWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Raising the generation makes the cancelled check of a Thumbnails or Identify under way
        // return true.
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
        // The title tables belong to the old disc, so every cached answer is dropped with the
        // queue.
        titles_.clear();
        interlaced_.clear();
        areas_.clear();
    }
    wake_.notify_all();
}

void ExactFrameWorker::SetDeinterlace(DeinterlaceMode mode)
{
    std::lock_guard lock(mutex_);
    // Run copies the mode under the lock at the start of each turn, so a change applies from the
    // next request or verification step.
    deinterlace_ = mode;
}

void ExactFrameWorker::SetSubtitles(int stream)
{
    std::lock_guard lock(mutex_);
    subtitles_ = stream;
}

quint64 ExactFrameWorker::Post(Request request)
{
    quint64 id;
    {
        std::lock_guard lock(mutex_);
        // Ids only rise, so comparing an id with lastDone_ tells whether it has run.
        id = request.id = nextId_++;
        requests_.push_back(std::move(request));
    }
    wake_.notify_all();
    return id;
}

quint64 ExactFrameWorker::RequestIdentify(const IdentifyRequest& identify)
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
    // The queue and the work under way are dropped, but the disc and its title tables stay.
    requests_.clear();
}

std::optional<FoundFrame> ExactFrameWorker::TakeResult()
{
    std::lock_guard lock(mutex_);
    if (results_.empty())
        return std::nullopt;
    // Results come in the order their requests finished; nullopt when none wait.
    FoundFrame r = std::move(results_.front());
    results_.pop_front();
    return r;
}

bool ExactFrameWorker::WaitForResult(quint64 request, int ms)
{
    std::unique_lock lock(mutex_);
    return resulted_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        // For example, with requests 4 and 5 posted and 5 done, lastDone_ is 5, so a wait for 4 is
        // also over.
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

template <typename Table>
std::optional<typename Table::mapped_type> ExactFrameWorker::Ask(Request::Type type, int title, int ms,
                                                                 const Table& table)
{
    {
        std::lock_guard lock(mutex_);
        // A cached answer returns at once, without posting a request.
        if (const auto it = table.find(title); it != table.end())
            return it->second;
    }
    Request r;
    r.type = type;
    r.title = title;
    // The wait's outcome is not used: the table is read again, giving nullopt after a timeout, a
    // drop or a title that could not be prepared.
    WaitForResult(Post(r), ms);
    std::lock_guard lock(mutex_);
    if (const auto it = table.find(title); it != table.end())
        return it->second;
    return std::nullopt;
}

std::optional<TitleInfo> ExactFrameWorker::Title(int title, int ms)
{
    return Ask(Request::Prepare, title, ms, titles_);
}

std::optional<bool> ExactFrameWorker::Interlaced(int title, int ms)
{
    return Ask(Request::Probe, title, ms, interlaced_);
}

std::optional<QRect> ExactFrameWorker::PictureArea(int title, int ms)
{
    return Ask(Request::Bars, title, ms, areas_);
}

// ---- the worker's thread ------------------------------------------------------

void ExactFrameWorker::Run()
{
    FrameFinder& finder = *finder_;
    for (;;) {
        Request request;
        bool haveRequest = false;
        quint64 generation;
        QString path;
        DeinterlaceMode mode;
        int subtitles;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] {
                // Verification wakes the thread only while verifyGeneration_ matches, so a disc
                // change or cancel stops background verification until an Identify restarts it.
                return stop_ || !requests_.empty() || (finder.Verifying() && verifyGeneration_ == generation_);
            });
            if (stop_)
                return;
            // Copied under the lock so one turn works on one disc, mode and subtitle stream even
            // if setters run meanwhile.
            generation = generation_;
            path = disc_;
            mode = deinterlace_;
            subtitles = subtitles_;
            if (!requests_.empty()) {
                request = std::move(requests_.front());
                requests_.pop_front();
                haveRequest = true;
                busy_ = true;
            }
        }
        finder.SetSubtitles(subtitles);
        if (!haveRequest) {
            // One frame of the background numbering, then look for requests again.
            finder.VerifyStep(path, mode);
            // Back to the wait after each step, so a new request waits behind at most one frame of
            // verification.
            continue;
        }
        // True once generation_ has moved past the value taken with this request, or on stop.
        const auto cancelled = [&] {
            std::lock_guard lock(mutex_);
            return generation != generation_ || stop_;
        };

        FoundFrame result;
        result.request = request.id;
        // Every branch below does its work only when the title is ready.
        const bool ready = finder.Ensure(path, mode, request.title, result);
        if (ready) {
            std::lock_guard lock(mutex_);
            titles_[request.title] = result.title;
        }
        switch (request.type) {
        case Request::Prepare:
            break;
        case Request::Probe:
            if (ready) {
                const bool interlaced = finder.Interlaced();
                std::lock_guard lock(mutex_);
                interlaced_[request.title] = interlaced;
            }
            break;
        case Request::Bars:
            if (ready) {
                const QRect area = finder.PictureArea();
                std::lock_guard lock(mutex_);
                // Asked again after a disc change: the answer is for the old disc.
                if (generation == generation_)
                    areas_[request.title] = area;
            }
            break;
        case Request::Show:
            if (ready)
                finder.Show(request.title, request.frame, result);
            break;
        case Request::Thumbnails:
            if (ready)
                finder.Thumbnails(request.frame, request.to, result, cancelled);
            break;
        case Request::Identify:
            if (ready)
                finder.Identify(request.identify, result, cancelled);
            if (finder.Verifying()) {
                std::lock_guard lock(mutex_);
                // An Identify that leaves the finder verifying ties the background work to the
                // generation it ran under.
                verifyGeneration_ = generation;
            }
            break;
        }

        // Questions about a title answer through the title tables, not as results.
        const bool quiet =
            request.type == Request::Prepare || request.type == Request::Probe || request.type == Request::Bars;
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            // max keeps lastDone_ from going down.
            lastDone_ = std::max(lastDone_, request.id);
            if (!quiet)
                results_.push_back(std::move(result));
        }
        resulted_.notify_all();
        // Called outside the lock, on this worker thread.
        if (!quiet && notify_)
            notify_();
    }
}

} // namespace framelift
