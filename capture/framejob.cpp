#include "capture/framejob.h"

#include "capture/imagewriter.h"
#include "disc/shotstills.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace framelift {

using Clock = std::chrono::steady_clock;

namespace {

// A JPEG of a whole picture is encoded from the decoder's planes: the
// frames need no RGB image (the reader still makes one where a subtitle is
// burnt in). A crop works on the image, so it keeps it.
ReaderOptions ReaderOptionsOf(const FrameJobPlan& plan)
{
    ReaderOptions options = plan.reader;
    if (plan.request.format == ImageFormat::Jpeg && plan.crop == CropMode::Off)
        options.planesOnly = true;
    return options;
}

} // namespace

struct FrameJob::State {
    mutable std::mutex mutex;
    std::condition_variable wake;     // the reader waits here for more of an open stretch
    std::condition_variable returned; // the destructor waits here for the writer's calls
    std::atomic<bool> cancel{false};

    qint64 allowed = -1;            // an open stretch may be read up to here
    qint64 last = OpenEnd;          // the end once named (TitleEnd until the title is open)
    qint64 next = 0;                // the next frame to hand over
    qint64 titleFrames = -1;
    qint64 submitted = 0;           // frames handed to the writer
    qint64 committed = 0;           // of those, the ones whose turn is over
    qint64 returnedCalls = 0;       // writer calls that have left the job
    quint64 saved = 0;
    quint64 skipped = 0;            // frames already saved by an earlier run, not handed over
    bool lost = false;              // an image could not be saved
    bool readerDone = false;
    bool finishedSent = false;
    FrameJobEnd readerEnd = FrameJobEnd::Done;
    CaptureFailure saveFailure;     // the first image's failure
    quint64 writerFailures = 0;     // failures the writer had reported when the job started
    DiscError discError = DiscError::None;
    QString detail;
    std::vector<FrameGap> gaps;     // frames of the stretch the disc could not give
    qint64 listed = -1;             // stills: how many there are to save, once the scan chose them
    double scanned = -1;            // stills: the share of the title scanned while it is
    qint64 stretches = 0, withoutStill = 0;
    Clock::time_point startedAt = Clock::now();
    Clock::time_point lastProgress{};
    std::thread thread;

    // The last frame, as far as it is known now; OpenEnd while it is not.
    qint64 knownLast() const
    {
        if (last == TitleEnd)
            return titleFrames >= 0 ? titleFrames - 1 : OpenEnd;
        return last;
    }
    qint64 missing() const
    {
        qint64 n = 0;
        for (const FrameGap& g : gaps)
            n += g.count();
        return n;
    }
    // Notes frames from..to as lost, the part of them inside the stretch.
    void addGap(qint64 from, qint64 to)
    {
        from = std::max(from, next);
        if (const qint64 end = knownLast(); end != OpenEnd)
            to = std::min(to, end);
        if (from > to)
            return;
        if (!gaps.empty() && gaps.back().last + 1 >= from)
            gaps.back().last = std::max(gaps.back().last, to);
        else
            gaps.push_back({from, to});
        next = std::max(next, to + 1);
    }
    FrameJobProgress progress(qint64 first, bool stills) const
    {
        FrameJobProgress p;
        p.saved = saved;
        p.scanned = scanned;
        const qint64 end = knownLast();
        if (stills)
            p.total = listed;
        else if (end != OpenEnd)
            p.total = std::max<qint64>(0, end - first + 1);
        const qint64 known = p.total >= 0 ? p.total : stills ? 0 : std::max<qint64>(0, allowed - first + 1);
        p.waiting = quint64(std::max<qint64>(0, known - qint64(saved) - qint64(skipped) - missing()));
        const double seconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
        if (saved > 0 && seconds > 0)
            p.secondsLeft = double(p.waiting) / (double(saved) / seconds);
        return p;
    }
    // The result once the reading ended and every frame handed over came back.
    FrameJobResult result(qint64 first, bool stills) const
    {
        FrameJobResult r;
        r.end = lost ? FrameJobEnd::SaveFailed : readerEnd;
        r.saved = saved;
        r.skipped = skipped;
        const qint64 end = knownLast();
        if (stills)
            r.total = r.end == FrameJobEnd::Done && listed >= 0 ? listed : submitted;
        else
            r.total = r.end == FrameJobEnd::Done && end != OpenEnd ? std::max<qint64>(0, end - first + 1) : submitted;
        r.stretches = stretches;
        r.withoutStill = withoutStill;
        r.titleFrames = titleFrames;
        r.discError = discError;
        r.detail = detail;
        r.saveFailure = saveFailure;
        r.gaps = gaps;
        return r;
    }
};

FrameJob::FrameJob(ImageWriter& writer, FrameJobPlan plan, QObject* parent)
    : QObject(parent)
    , writer_(writer)
    , plan_(std::move(plan))
    , d(std::make_unique<State>())
{
    qRegisterMetaType<framelift::FrameJobProgress>();
    qRegisterMetaType<framelift::FrameJobResult>();
    d->next = plan_.first;
    d->last = plan_.last;
}

FrameJob::~FrameJob()
{
    Cancel();
    Wait();
}

void FrameJob::Wait()
{
    if (d->thread.joinable())
        d->thread.join();
    std::unique_lock lock(d->mutex);
    d->returned.wait(lock, [this] { return d->returnedCalls == d->submitted; });
}

void FrameJob::Start()
{
    if (d->thread.joinable())
        return;
    d->startedAt = Clock::now();
    d->writerFailures = writer_.failures();
    d->thread = std::thread([this] { Run(); });
}

void FrameJob::AllowUpTo(qint64 frame)
{
    {
        std::lock_guard lock(d->mutex);
        if (frame <= d->allowed)
            return;
        d->allowed = frame;
    }
    d->wake.notify_all();
}

void FrameJob::Finish(qint64 last)
{
    {
        std::lock_guard lock(d->mutex);
        // What was handed over is saved whatever the end named.
        d->last = last == TitleEnd ? TitleEnd : std::max(last, d->next - 1);
    }
    d->wake.notify_all();
}

void FrameJob::Cancel()
{
    d->cancel = true;
    d->wake.notify_all();
}

bool FrameJob::Finished() const
{
    std::lock_guard lock(d->mutex);
    return d->finishedSent;
}

FrameJobProgress FrameJob::Progress() const
{
    std::lock_guard lock(d->mutex);
    return d->progress(plan_.first, plan_.stills.has_value());
}

qint64 FrameJob::TitleFrames() const
{
    std::lock_guard lock(d->mutex);
    return d->titleFrames;
}

// The reading thread.
void FrameJob::Run()
{
    if (d->cancel) { // cancelled while it waited for its turn
        EndReading(FrameJobEnd::Cancelled);
        return;
    }
    FrameReader reader;
    reader.SetOptions(ReaderOptionsOf(plan_));
    if (!reader.Open(plan_.disc) || !reader.SelectTitle(plan_.title)) {
        EndReading(FrameJobEnd::DiscFailed, reader.Error(), reader.ErrorDetail());
        return;
    }
    const qint64 frames = reader.Title()->frameCount;
    {
        std::lock_guard lock(d->mutex);
        d->titleFrames = frames;
    }
    if (plan_.stills) {
        RunStills(reader);
        return;
    }
    const bool namedLast = plan_.last != OpenEnd && plan_.last != TitleEnd;
    if (plan_.first < 0 || plan_.first >= frames || (namedLast && plan_.last >= frames && !plan_.clampEnd)) {
        EndReading(FrameJobEnd::OutOfRange);
        return;
    }
    if (namedLast && plan_.last >= frames) {
        std::lock_guard lock(d->mutex);
        d->last = std::min(d->last, frames - 1);
    }
    // The bars of the whole title, so every still of it has the same size.
    const QRect area = plan_.crop == CropMode::Auto ? FindPictureArea(reader) : QRect();
    if (!reader.Seek(plan_.first)) {
        EndReading(FrameJobEnd::DiscFailed, reader.Error(), reader.ErrorDetail());
        return;
    }
    CaptureRequest request = plan_.request;
    for (;;) {
        {
            std::unique_lock lock(d->mutex);
            // An open stretch is read up to the frame allowed; a closed one to its end.
            d->wake.wait(lock, [this] { return d->cancel || d->knownLast() != OpenEnd || d->next <= d->allowed; });
            if (d->cancel) {
                lock.unlock();
                EndReading(FrameJobEnd::Cancelled);
                return;
            }
            if (d->knownLast() != OpenEnd && d->next > d->knownLast())
                break;
        }
        std::optional<DecodedFrame> frame = reader.Read();
        if (!frame) {
            if (reader.Error() != DiscError::None) {
                EndReading(FrameJobEnd::DiscFailed, reader.Error(), reader.ErrorDetail());
                return;
            }
            std::lock_guard lock(d->mutex);
            // The frames the disc declares and could not give up to its end
            // are a gap; otherwise the title ended before the frame count
            // said (its last picture covers the rest): the stretch ends with it.
            if (reader.Lost() > 0) {
                if (d->knownLast() == OpenEnd)
                    d->last = frames - 1;
                d->addGap(frames - reader.Lost(), frames - 1);
            }
            if (d->knownLast() == OpenEnd || d->next <= d->knownLast())
                d->last = d->next - 1;
            break;
        }
        if (reader.Lost() > 0) {
            // Lost before this frame: a gap, and this frame keeps its number.
            std::lock_guard lock(d->mutex);
            d->addGap(frame->info.frame - reader.Lost(), frame->info.frame - 1);
        }
        if (!area.isNull())
            *frame = CropFrame(*frame, area);
        const Handed handed = Submit(*frame, request);
        if (handed == Handed::PastEnd)
            break;
        if (handed == Handed::Ended)
            return;
    }
    EndReading(FrameJobEnd::Done);
}

FrameJob::Handed FrameJob::Submit(DecodedFrame& frame, CaptureRequest& request)
{
    // Any capture's failure since the start stops the job, also one the
    // user was already told of (the writer takes jobs again then).
    if (writer_.failures() != d->writerFailures) {
        EndReading(FrameJobEnd::SaveFailed);
        return Handed::Ended;
    }
    if (plan_.alreadySaved.count(frame.info.frame)) {
        std::lock_guard lock(d->mutex);
        const qint64 end = d->knownLast();
        if (!plan_.stills && end != OpenEnd && frame.info.frame > end)
            return Handed::PastEnd;
        ++d->skipped;
        d->next = std::max(d->next, frame.info.frame + 1);
        return Handed::Yes;
    }
    request.info = frame.info;
    request.crop = frame.crop;
    // The decoder's picture goes along only in place of an image.
    std::shared_ptr<const AVFrame> source = frame.image ? nullptr : std::move(frame.source);
    ImageJob job{request, std::move(frame.image), frame.displaySize,
                 [this](bool saved, const CaptureFailure& failure) { ImageDone(saved, failure); },
                 std::move(source)};
    {
        // Past the end named meanwhile: not handed over. Otherwise it
        // counts as handed over before the writer can call back for it,
        // and an end named from now on cannot fall short of it.
        std::lock_guard lock(d->mutex);
        const qint64 end = d->knownLast();
        if (!plan_.stills && end != OpenEnd && frame.info.frame > end)
            return Handed::PastEnd;
        ++d->submitted;
        d->next = std::max(d->next, frame.info.frame + 1);
    }
    if (!writer_.submitWaiting(std::move(job), &d->cancel)) {
        std::unique_lock lock(d->mutex);
        --d->submitted;
        const bool cancelled = d->cancel && !d->lost;
        lock.unlock();
        // Refused without a cancel: the writer holds a failure not yet told.
        EndReading(cancelled ? FrameJobEnd::Cancelled : FrameJobEnd::SaveFailed);
        return Handed::Ended;
    }
    return Handed::Yes;
}

// The reading thread, for stills: the shots found and their stills chosen
// from a quick look at the title, then each still read exactly and handed
// over. A still the disc cannot give is a gap
// of its own; no other frame stands in for it.
void FrameJob::RunStills(FrameReader& reader)
{
    const ShotStills found = FindShotStills(reader, *plan_.stills, &d->cancel, [this](double done) {
        FrameJobProgress progress;
        {
            std::lock_guard lock(d->mutex);
            d->scanned = done;
            const Clock::time_point now = Clock::now();
            if (now - d->lastProgress < std::chrono::milliseconds(ProgressMs))
                return;
            d->lastProgress = now;
            progress = d->progress(plan_.first, true);
        }
        Send(progress, std::nullopt);
    });
    if (found.cancelled) {
        // Told like a cancelled range: the stills of the shots found so far
        // (at least one) were not saved.
        {
            std::lock_guard lock(d->mutex);
            d->scanned = -1;
            d->listed = std::max<qint64>(1, qint64(found.choices.size()));
        }
        EndReading(FrameJobEnd::Cancelled);
        return;
    }
    if (!found.ok()) {
        EndReading(FrameJobEnd::DiscFailed, found.error, found.detail);
        return;
    }
    const std::vector<StillChoice>& choices = found.choices;
    std::vector<qint64> frames;
    for (const StillChoice& c : choices) {
        if (c.frame)
            frames.push_back(*c.frame);
    }
    {
        std::lock_guard lock(d->mutex);
        d->scanned = -1;
        d->listed = qint64(frames.size());
        d->stretches = qint64(choices.size());
        d->withoutStill = qint64(choices.size() - frames.size());
    }
    // The bars of the whole title, so every still of it has the same size.
    const QRect area = plan_.crop == CropMode::Auto ? FindPictureArea(reader) : QRect();
    CaptureRequest request = plan_.request;
    for (const qint64 still : frames) {
        if (d->cancel) {
            EndReading(FrameJobEnd::Cancelled);
            return;
        }
        std::optional<DecodedFrame> frame;
        if (reader.Seek(still))
            frame = reader.Read();
        if (reader.Error() != DiscError::None) {
            EndReading(FrameJobEnd::DiscFailed, reader.Error(), reader.ErrorDetail());
            return;
        }
        if (!frame || frame->info.frame != still) {
            std::lock_guard lock(d->mutex);
            d->gaps.push_back({still, still});
            continue;
        }
        if (!area.isNull())
            *frame = CropFrame(*frame, area);
        if (Submit(*frame, request) == Handed::Ended)
            return;
    }
    EndReading(FrameJobEnd::Done);
}

void FrameJob::EndReading(FrameJobEnd end, DiscError error, const QString& detail)
{
    FrameJobResult result;
    FrameJobProgress progress;
    bool send = false;
    {
        std::lock_guard lock(d->mutex);
        d->readerDone = true;
        d->readerEnd = end;
        d->discError = error;
        d->detail = detail;
        if (end == FrameJobEnd::SaveFailed)
            d->lost = true;
        if (d->committed == d->submitted && !d->finishedSent) {
            d->finishedSent = send = true;
            result = d->result(plan_.first, plan_.stills.has_value());
            progress = d->progress(plan_.first, plan_.stills.has_value());
        }
    }
    if (send)
        Send(progress, result);
}

// From the reading or a writing thread: the signals go out on the job's own
// thread, from an event posted to the job, so they die with it. A receiver
// on that thread is called directly and finds the job still there.
void FrameJob::Send(const std::optional<FrameJobProgress>& progress, const std::optional<FrameJobResult>& result)
{
    QMetaObject::invokeMethod(
        this,
        [this, progress, result] {
            if (progress)
                emit progressed(*progress);
            if (result) {
                // The reading has ended by now: its thread is joined here,
                // so a job whose deletion never comes (the program ends
                // first) leaves no thread behind.
                if (d->thread.joinable())
                    d->thread.join();
                emit finished(*result);
            }
        },
        Qt::QueuedConnection);
}

// One of the writer's threads, once per frame handed over.
void FrameJob::ImageDone(bool saved, const CaptureFailure& failure)
{
    FrameJobResult result;
    FrameJobProgress progress;
    bool sendProgress = false, sendFinished = false;
    {
        std::lock_guard lock(d->mutex);
        ++d->committed;
        if (saved) {
            ++d->saved;
        } else if (!d->lost) {
            // The first loss stops the reading at once.
            d->lost = true;
            d->saveFailure = failure;
            d->cancel = true;
            d->wake.notify_all();
        }
        const Clock::time_point now = Clock::now();
        if (d->readerDone && d->committed == d->submitted && !d->finishedSent) {
            d->finishedSent = sendFinished = sendProgress = true;
            result = d->result(plan_.first, plan_.stills.has_value());
        } else if (now - d->lastProgress >= std::chrono::milliseconds(ProgressMs)) {
            sendProgress = true;
        }
        if (sendProgress) {
            d->lastProgress = now;
            progress = d->progress(plan_.first, plan_.stills.has_value());
        }
    }
    if (sendProgress || sendFinished)
        Send(sendProgress ? std::optional(progress) : std::nullopt,
             sendFinished ? std::optional(result) : std::nullopt);
    // Told under the lock: Wait() may return, and the job and its state go,
    // the moment the count is seen, so nothing of it is touched after that.
    std::lock_guard lock(d->mutex);
    ++d->returnedCalls;
    d->returned.notify_all();
}

} // namespace framelift
