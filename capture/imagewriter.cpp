#include "capture/imagewriter.h"

#include "capture/foldernumbering.h"
#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"
#include "capture/planarjpeg.h"
#include "disc/pictureconverter.h"
#include "system/filenames.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace framelift {

namespace {

// The nice value of a sequential job's workers in the window: a busy
// program of the normal class gets about nine tenths of a core beside one.
constexpr int kSequentialNice = 10;

// A job encoded and written under its temporary name, waiting for its turn
// to take a number.
struct Prepared {
    bool ok = false;
    bool skipped = false; // thrown away after a reported failure
    quint64 epoch = 0;
    bool direct = false;  // came through submit()
    FolderNumbering::Pending file;
    CaptureFailure failure;
    CaptureRequest request;
    std::function<void(bool, const CaptureFailure&)> done;
};

// The job's image encoded: a decoder's picture straight from its planes
// when the format and its layout allow, else through RGB.
bool EncodePicture(QByteArray& bytes, const ImageJob& job, const ImageMetadata& metadata)
{
    const ImageFormat format = job.request.format;
    if (job.image && !job.image->isNull())
        return EncodeImageInto(bytes, format, *job.image, job.displaySize, metadata);
    const AVFrame* source = job.source.get();
    if (!source)
        return false;
    if (format == ImageFormat::Jpeg && TakesJpegPlanes(source, job.displaySize))
        return EncodeJpegPlanesInto(bytes, source, job.displaySize, metadata);
    thread_local PictureConverter converter;
    const QImage image = converter.Convert(source, QSize(source->width, source->height));
    return !image.isNull() && EncodeImageInto(bytes, format, image, job.displaySize, metadata);
}

Prepared prepare(const ImageJob& job)
{
    Prepared p;
    p.request = job.request;
    const CaptureRequest& r = job.request;
    if (!IsUsablePrefix(r.prefix)) {
        p.failure = {r.folder, SaveProblem::BadName, 0, QString()};
        return p;
    }
    const ImageMetadata metadata = BuildMetadata(r.info, r.discLabel, r.crop);
    // One buffer per writer thread, picture after picture.
    thread_local QByteArray bytes;
    if (!EncodePicture(bytes, job, metadata)) {
        p.failure = {r.folder, SaveProblem::NoPicture, 0, QString()};
        return p;
    }
    p.file = FolderNumbering::writeTemporary(r.folder, bytes, p.failure);
    p.ok = p.file.valid();
    return p;
}

// A decoder's picture counts as the image it stands for, so the budget
// holds as many frames either way.
qint64 bytesOf(const ImageJob& job)
{
    if (job.image)
        return std::max<qint64>(1, job.image->sizeInBytes());
    if (job.source)
        return std::max<qint64>(1, qint64(job.source->width) * job.source->height * 4);
    return 1;
}

} // namespace

struct ImageWriter::State {
    ImageWriter* owner = nullptr;
    int maxPending = 8;
    Priority priority = Priority::Idle;
    qint64 byteBudget = DefaultByteBudget;

    mutable std::mutex mutex; // guards everything up to the counters
    std::condition_variable workReady;
    std::condition_variable allDone;
    std::condition_variable room;
    struct Queued {
        quint64 ticket;
        quint64 epoch; // failures reported before it was taken
        bool direct;   // from submit(): counts against maxPending
        ImageJob job;
    };
    std::deque<Queued> queue;
    std::map<quint64, Prepared> prepared;
    quint64 nextTicket = 0;
    quint64 nextCommit = 0;
    int pending = 0;
    // Jobs from submit() only: a sequential job's frames waiting under the
    // byte budget never crowd out a snapshot asked for meanwhile.
    int pendingDirect = 0;
    qint64 pendingBytes = 0; // frames held by queued jobs
    int peak = 0;
    bool stopping = false;
    bool failureLatched = false;
    // Counts the failures reported: a job taken before the last one is
    // thrown away without a word, even when it comes to its turn after the
    // user was told, so one cause never gives two messages.
    quint64 failureEpoch = 0;

    // Held by the one thread that moves prepared files into place; the
    // numbering is touched only under it.
    std::mutex commitMutex;
    FolderNumbering numbering;

    std::atomic<quint64> written{0};
    std::atomic<quint64> dropped{0};
    std::atomic<quint64> droppedBusy{0}; // of dropped: the lock was taken for more than a moment
    std::atomic<quint64> failed{0};

    std::vector<std::thread> threads;

    // Which jobs a worker takes: every one, or (the window's writer) the
    // snapshots only or a sequential job's frames only.
    enum class Takes { All, Direct, Sequential };
    void run(Takes takes);
    std::deque<Queued>::iterator next(Takes takes);
    void commitReady();
    void enqueue(ImageJob job, qint64 bytes, bool direct);
};

// The oldest job this worker takes.
std::deque<ImageWriter::State::Queued>::iterator ImageWriter::State::next(Takes takes)
{
    if (takes == Takes::All)
        return queue.begin();
    const bool direct = takes == Takes::Direct;
    return std::find_if(queue.begin(), queue.end(), [direct](const Queued& q) { return q.direct == direct; });
}

void ImageWriter::State::run(Takes takes)
{
    // The window's snapshots take whatever the window's thread and the
    // decoder leave: an idle-class thread gives way at once when either
    // wakes, so the 10 ms timer keeps its pace even while both cores encode.
    // An idle-class thread gets next to nothing while other programs keep
    // the cores busy, though, and a sequential job's frames were promised:
    // their workers run in the normal class at a low priority, which still
    // leaves playback the larger share and is never starved.
    if (takes == Takes::Direct) {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    } else if (takes == Takes::Sequential) {
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kSequentialNice);
    }
    for (;;) {
        Queued item;
        bool skip = false;
        {
            std::unique_lock lock(mutex);
            workReady.wait(lock, [this, takes] { return stopping || next(takes) != queue.end(); });
            const auto it = next(takes);
            if (it == queue.end())
                return; // stopping, and everything this worker takes has been taken
            item = std::move(*it);
            queue.erase(it);
            skip = failureLatched || item.epoch < failureEpoch;
        }
        Prepared p;
        if (skip) {
            p.skipped = true;
            p.request = item.job.request;
        } else {
            p = prepare(item.job);
        }
        p.epoch = item.epoch;
        p.direct = item.direct;
        p.done = std::move(item.job.done);
        const qint64 bytes = bytesOf(item.job);
        item.job.image.reset(); // the frame is no longer needed while waiting for the turn
        item.job.source.reset();
        {
            std::lock_guard lock(mutex);
            pendingBytes -= bytes;
            prepared.emplace(item.ticket, std::move(p));
        }
        room.notify_all();
        commitReady();
    }
}

// Moves prepared files into place strictly in submit order. Whichever worker
// finds the next ticket ready commits it and every ready ticket after it, so
// no worker ever waits for another one's encoding.
void ImageWriter::State::commitReady()
{
    std::lock_guard commitLock(commitMutex);
    for (;;) {
        Prepared p;
        bool latched = false;
        {
            std::lock_guard lock(mutex);
            auto it = prepared.find(nextCommit);
            if (it == prepared.end())
                return;
            p = std::move(it->second);
            prepared.erase(it);
            latched = failureLatched || p.epoch < failureEpoch;
        }
        QString path;
        CaptureFailure failure = p.failure;
        if (latched || p.skipped) {
            FolderNumbering::discard(p.file);
        } else if (p.ok) {
            path = numbering.commit(p.file, p.request.prefix, p.request.format, failure);
        }
        // Told before the job counts as done, so whoever waits for the
        // writer to be idle also finds every job told.
        if (p.done)
            p.done(!path.isEmpty(), latched || p.skipped ? CaptureFailure{} : failure);
        bool report = false;
        int waiting = 0;
        {
            std::lock_guard lock(mutex);
            if (path.isEmpty() && !latched && !p.skipped && !failureLatched) {
                failureLatched = true;
                ++failureEpoch;
                report = true;
            }
            if (path.isEmpty())
                ++failed;
            else
                ++written;
            ++nextCommit;
            --pending;
            if (p.direct)
                --pendingDirect;
            waiting = pending;
            if (pending == 0)
                allDone.notify_all();
        }
        room.notify_all();
        if (!path.isEmpty()) {
            emit owner->imageSaved(path, p.request.info);
        } else {
            if (report) {
                // The folder may be gone or replaced: count from its contents next time.
                numbering.reset();
                emit owner->saveFailed(failure);
            }
        }
        emit owner->countsChanged(written, waiting);
    }
}

void ImageWriter::State::enqueue(ImageJob job, qint64 bytes, bool direct)
{
    queue.push_back({nextTicket++, failureEpoch, direct, std::move(job)});
    ++pending;
    if (direct)
        ++pendingDirect;
    pendingBytes += bytes;
}

ImageWriter::ImageWriter(int maxPending, int workers, QObject* parent, Priority priority)
    : QObject(parent)
    , d(std::make_unique<State>())
{
    qRegisterMetaType<framelift::CaptureFailure>();
    qRegisterMetaType<framelift::FrameInfo>();
    d->owner = this;
    d->maxPending = std::max(1, maxPending);
    d->priority = priority;
    const int count = std::max(1, workers);
    // The window's writer: as many workers again for the sequential jobs.
    const std::vector<State::Takes> kinds = priority == Priority::Idle
        ? std::vector<State::Takes>{State::Takes::Direct, State::Takes::Sequential}
        : std::vector<State::Takes>{State::Takes::All};
    for (State::Takes takes : kinds) {
        for (int i = 0; i < count; ++i)
            d->threads.emplace_back([state = d.get(), takes] { state->run(takes); });
    }
}

ImageWriter::~ImageWriter()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->workReady.notify_all();
    d->room.notify_all();
    for (std::thread& t : d->threads)
        t.join();
}

bool ImageWriter::submit(ImageJob job)
{
    const qint64 bytes = bytesOf(job);
    {
        // The workers run in the idle class and hold this lock only for a few
        // instructions, but one preempted while holding it could keep the
        // window's thread waiting behind busier threads. Never wait for it:
        // a request that finds it taken for longer than a moment is dropped.
        std::unique_lock lock(d->mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            // A moment, measured in time: a yield can cost a whole time
            // slice when other threads are busy.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (!lock.try_lock() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
        }
        if (!lock.owns_lock() || d->stopping || d->failureLatched || d->pendingDirect >= d->maxPending) {
            ++d->dropped;
            if (!lock.owns_lock())
                ++d->droppedBusy;
            return false;
        }
        d->enqueue(std::move(job), bytes, true);
        d->peak = std::max(d->peak, d->pendingDirect);
    }
    d->workReady.notify_all(); // not every worker takes every job
    return true;
}

bool ImageWriter::submitWaiting(ImageJob job, const std::atomic<bool>* cancel)
{
    const qint64 bytes = bytesOf(job);
    {
        std::unique_lock lock(d->mutex);
        const auto refused = [&] { return d->stopping || d->failureLatched || (cancel && cancel->load()); };
        while (!refused() && d->pendingBytes > 0 && d->pendingBytes + bytes > d->byteBudget)
            d->room.wait_for(lock, std::chrono::milliseconds(20)); // also looks at cancel now and then
        if (refused()) {
            ++d->dropped;
            return false;
        }
        d->enqueue(std::move(job), bytes, false);
    }
    d->workReady.notify_all();
    return true;
}

void ImageWriter::setByteBudget(qint64 bytes)
{
    {
        std::lock_guard lock(d->mutex);
        d->byteBudget = std::max<qint64>(1, bytes);
    }
    d->room.notify_all();
}

void ImageWriter::clearFailure()
{
    std::lock_guard lock(d->mutex);
    d->failureLatched = false;
}

quint64 ImageWriter::failures() const
{
    std::lock_guard lock(d->mutex);
    return d->failureEpoch;
}

bool ImageWriter::failureReported() const
{
    std::lock_guard lock(d->mutex);
    return d->failureLatched;
}

bool ImageWriter::waitForDone(int msecs)
{
    std::unique_lock lock(d->mutex);
    auto idle = [this] { return d->pending == 0; };
    if (msecs < 0) {
        d->allDone.wait(lock, idle);
        return true;
    }
    return d->allDone.wait_for(lock, std::chrono::milliseconds(msecs), idle);
}

quint64 ImageWriter::written() const { return d->written; }
quint64 ImageWriter::dropped() const { return d->dropped; }
quint64 ImageWriter::droppedBusy() const { return d->droppedBusy; }
quint64 ImageWriter::failed() const { return d->failed; }

int ImageWriter::pending() const
{
    std::lock_guard lock(d->mutex);
    return d->pending;
}

int ImageWriter::peakPending() const
{
    std::lock_guard lock(d->mutex);
    return d->peak;
}

} // namespace framelift
