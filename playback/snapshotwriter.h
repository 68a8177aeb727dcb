#pragma once
// Saves still images of decoded frames without ever holding up the window's
// thread: submit() only queues, worker threads scale, encode and write.
//
// Every image is written under a temporary name in the target folder and
// moved into place with a rename that refuses to replace anything, so an
// image shows up under its real name only when complete and no existing
// file is ever overwritten. Jobs are encoded in parallel but committed to
// their numbers in the order they were submitted, so names follow capture
// order.
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace framelift {

struct SnapshotJob {
    std::shared_ptr<const QImage> frame; // the decoded frame, QImage::Format_RGB32, coded size (e.g. 720x576); shared, never modified
    QSize displaySize;                   // square-pixel size to save (e.g. 768x576)
    QString folder;                      // from the "snapshot-path=" option
    QString prefix;                      // from "snapshot-prefix="
    QString format;                      // from "snapshot-format=": "PNG" or "JPG" (case-insensitive; "JPEG" too; anything else PNG)
};

class SnapshotWriter {
public:
    // Measured with bench/capture_bench on two cores: JPEG keeps up with 100
    // captures a second on one worker already; PNG (about 13 ms an image)
    // gains a fifth to a quarter more images a second from a second worker,
    // also with one core kept busy as libVLC's decoder would.
    static constexpr int DefaultWorkers = 2;

    explicit SnapshotWriter(int maxPending = 8, int workers = DefaultWorkers);
    ~SnapshotWriter(); // finishes the pending jobs, then stops its threads
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    bool submit(SnapshotJob job); // never blocks the caller; false when dropped
    bool waitForDone(int msecs);  // true when nothing is pending; negative waits without limit

    quint64 written() const;
    quint64 dropped() const;
    quint64 failed() const;
    int pending() const;     // accepted jobs not finished yet
    int peakPending() const; // the most ever pending at once (never above maxPending)

private:
    struct State;
    std::unique_ptr<State> d;
};

// Square pixels at the display aspect, keeping the height: 720x576 with a
// sample aspect of 16:15 is 768x576. An unknown aspect (0 or negative)
// keeps the coded size.
QSize DisplaySize(QSize coded, int sarNum, int sarDen);

// The image file name for a number: prefix, at least five digits, ".png"
// or ".jpg" after the format ("JPG" or "JPEG" in any case is JPEG).
QString SnapshotFileName(const QString& prefix, quint64 number, const QString& format);
bool SnapshotIsJpeg(const QString& format);

// A prefix that names a file inside the folder and nothing else.
bool SnapshotPrefixIsSafe(const QString& prefix);

// The frame resampled to the display size, as RGB32.
QImage ScaleToDisplay(const QImage& frame, QSize displaySize);

// Encoded image file contents; empty on failure. quality applies to JPEG.
QByteArray EncodePng(const QImage& image);
QByteArray EncodeJpeg(const QImage& image, int quality = 90);

} // namespace framelift
