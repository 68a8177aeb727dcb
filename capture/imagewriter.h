#pragma once
// Saves images without ever holding up the window's thread: submit() only
// queues, worker threads scale, encode and write, and the results come back
// as signals (queued to the receiver's thread).
//
// Two ways in:
//  - submit(): for the window's thread (the capture modes on the picture on
//    screen). It never waits: a request the writer cannot take at once is
//    dropped and counted.
//  - submitWaiting(): for sequential jobs on their own thread (every frame of
//    a stretch). It waits for room under a byte budget, so when encoding is
//    slower than reading the reader waits and nothing is lost; it can be
//    cancelled.
// Jobs are encoded in parallel and committed to their numbers in the order
// they were submitted, so names follow capture order.
//
// A failure is reported once: the first image that cannot be saved emits
// saveFailed, and from then on the writer takes no new job and throws away
// (without a word, and without leaving a file) what was already queued,
// until clearFailure() says the user has been told. Then capture works again.
#include "capture/capturefailure.h"
#include "capture/capturerequest.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace framelift {

class ImageWriter : public QObject {
    Q_OBJECT
public:
    // Two workers: with a decoder busy on one core, the second still gains
    // a fifth to a quarter more PNG images a second (bench/capture_bench);
    // a range save keeps both cores encoding.
    static constexpr int DefaultWorkers = 2;
    // What sequential jobs may keep queued: about 40 PAL frames.
    static constexpr qint64 DefaultByteBudget = 64ll << 20;

    // How the workers share the processor. Idle (the window): the workers
    // of snapshots take only what the window's thread and the decoders
    // leave, so playback keeps its pace; as many more workers take the
    // frames of sequential jobs at a low priority of the normal class, so
    // other busy programs slow those down but never hold them up for good.
    // Normal: every worker takes every job, like any other thread (a run
    // without a window, where saving is all there is to do).
    enum class Priority { Idle, Normal };

    explicit ImageWriter(int maxPending = 8, int workers = DefaultWorkers, QObject* parent = nullptr,
                         Priority priority = Priority::Idle);
    ~ImageWriter() override; // finishes the pending jobs, then stops its threads
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // Never blocks the caller; false when dropped (maxPending jobs from
    // submit() are waiting, the writer is busy for more than a moment, or a
    // failure is not yet acknowledged). Jobs from submitWaiting() never count
    // against maxPending, so a snapshot still goes through while a
    // sequential job keeps the budget full.
    bool submit(ImageJob job);
    // Waits for room under the byte budget; false when *cancel became true,
    // the writer is stopping, or a failure is not yet acknowledged.
    bool submitWaiting(ImageJob job, const std::atomic<bool>* cancel = nullptr);
    void setByteBudget(qint64 bytes);

    // The failure was reported to the user: take jobs again.
    void clearFailure();
    bool failureReported() const;
    // How many failures were reported so far: a sequential job stops when
    // this grows, also after the user was told and the writer takes jobs again.
    quint64 failures() const;

    bool waitForDone(int msecs); // true when nothing is pending; negative waits without limit

    quint64 written() const;
    quint64 dropped() const;
    // Of those, the requests dropped because a worker held the queue for
    // more than a moment (a worker of the idle class can be kept off the
    // processor while it holds it, when other programs keep the cores busy).
    quint64 droppedBusy() const;
    quint64 failed() const;  // images that could not be saved, the reported one included
    int pending() const;     // accepted jobs not finished yet
    int peakPending() const; // the most ever pending at once from submit()

signals:
    void imageSaved(const QString& path, const framelift::FrameInfo& info);
    void saveFailed(const framelift::CaptureFailure& failure);
    // After each image: how many were saved so far and how many still wait.
    void countsChanged(quint64 saved, int waiting);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace framelift
