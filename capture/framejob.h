#pragma once
// A sequential capture job: every frame of a stretch of one title, read from
// the disc by the frame-exact reader on a thread of its own and handed to an
// image writer, in order, each exactly once. A job of stills first looks over
// the title for its shots (disc/shotstills.h), then saves one still per shot
// or per chapter instead.
//
// The reader waits for the writer (submitWaiting under its byte budget), so
// memory stays bounded and nothing is lost however slow the encoders are.
// The stretch may be open at its end: frames are read only up to the frame
// AllowUpTo() last named (the one shown on screen while Each Frame runs),
// until Finish() names the last one. A job with a known end reads as fast as
// the writer takes the frames.
//
// Cancel() stops the reading; what was handed over is still saved whole.
// The job stops at its first image that cannot be saved, and at any failure
// the writer reports after the job started (the writer reports it itself),
// and when the disc cannot be read. Progress and the
// end arrive as signals sent by the job itself on the thread that owns it
// (posted to the job from the reading and writing threads): a handler runs
// only while the job is there, and none runs once it is gone. The job needs
// no display.
#include "capture/capturefailure.h"
#include "capture/capturerequest.h"
#include "disc/blackbars.h"
#include "disc/discerror.h"
#include "disc/framereader.h"
#include "disc/stillpicker.h"

#include <QMetaType>
#include <QObject>

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace framelift {

class ImageWriter;

struct FrameJobPlan {
    QString disc;            // a resolved disc path (DiscSource::path)
    int title = 0;           // 1-based
    qint64 first = 0;        // the first frame of the stretch
    qint64 last = -1;        // the last frame, inclusive; OpenEnd or TitleEnd (below)
    bool clampEnd = false;   // a last past the title's end means its last frame (else OutOfRange)
    CaptureRequest request;  // folder, prefix, format and disc label; info is set per frame
    ReaderOptions reader;
    // Stills: one per shot or chapter of the whole title (first and last
    // are not used); nothing: every frame first..last.
    std::optional<StillsPer> stills;
    // Auto: every still shows the title's picture without its black bars,
    // found once before the first frame is read.
    CropMode crop = CropMode::Off;
    // Frames already saved by an earlier run (their images name them):
    // read as any other, but not saved again; counted as skipped.
    std::set<qint64> alreadySaved;
};

struct FrameJobProgress {
    quint64 saved = 0;        // images in place
    quint64 waiting = 0;      // frames of the stretch known so far and not saved yet
    qint64 total = -1;        // frames in the stretch; -1 while its end is open
    double secondsLeft = -1;  // at the pace so far; -1 before it is known
    double scanned = -1;      // stills: the share of the title scanned, 0-1, while it is; -1 otherwise
};

// Frames of the stretch that the disc could not give (unreadable sectors,
// undecodable pictures), inclusive. The frames around a gap keep their own
// numbers; a job with gaps saved less than it was asked for.
struct FrameGap {
    qint64 first = 0;
    qint64 last = 0;
    qint64 count() const { return last - first + 1; }
};

enum class FrameJobEnd {
    Done,        // the stretch was read to its end: every frame saved but the gaps
    Cancelled,   // stopped on request; what was saved is whole
    OutOfRange,  // the stretch is not inside the title (nothing was read)
    DiscFailed,  // the disc could not be opened or read (discError says why)
    SaveFailed,  // an image could not be saved (the writer reported why)
};

struct FrameJobResult {
    FrameJobEnd end = FrameJobEnd::Done;
    quint64 saved = 0;
    quint64 skipped = 0;       // frames of plan.alreadySaved met, not saved again
    qint64 total = 0;          // frames the stretch held in the end
    qint64 titleFrames = -1;   // frames in the title; -1 when it could not be opened
    DiscError discError = DiscError::None;
    QString detail;            // what went wrong with the disc, in English
    // SaveFailed: why this job's first image could not be saved; its folder is
    // empty when another capture's failure stopped the job.
    CaptureFailure saveFailure;
    // The frames that could not be read, in order; the reading went on past them.
    std::vector<FrameGap> gaps;
    // Stills: the shots or chapters found, and how many of them are black or
    // fading throughout and have no still.
    qint64 stretches = 0;
    qint64 withoutStill = 0;
    qint64 missing() const
    {
        qint64 n = 0;
        for (const FrameGap& g : gaps)
            n += g.count();
        return n;
    }
};

class FrameJob : public QObject {
    Q_OBJECT
public:
    // For FrameJobPlan::last and Finish().
    static constexpr qint64 OpenEnd = -1;
    static constexpr qint64 TitleEnd = std::numeric_limits<qint64>::max();

    FrameJob(ImageWriter& writer, FrameJobPlan plan, QObject* parent = nullptr);
    // Cancels, then waits for the reading thread and for the writer to be
    // done with every frame handed over.
    ~FrameJob() override;
    FrameJob(const FrameJob&) = delete;
    FrameJob& operator=(const FrameJob&) = delete;

    void Start();
    // An open stretch may be read up to this frame (the highest named counts).
    void AllowUpTo(qint64 frame);
    // The stretch ends at this frame (TitleEnd: the title's last), but never
    // before a frame already handed over; a last before the first ends it
    // with what was handed over.
    void Finish(qint64 last);
    void Cancel();
    // Blocks until the reading ended and the writer is done with every frame
    // handed over; Progress() is then final. For the end of the program: a
    // window never waits on a job otherwise.
    void Wait();

    const FrameJobPlan& Plan() const { return plan_; }
    bool Finished() const;         // true once finished() was emitted
    FrameJobProgress Progress() const;
    qint64 TitleFrames() const;    // -1 until the title is open

    // What an interval between progress signals is at least.
    static constexpr int ProgressMs = 100;

signals:
    void progressed(const framelift::FrameJobProgress& progress);
    void finished(const framelift::FrameJobResult& result);

private:
    struct State;
    void Run();
    void RunStills(FrameReader& reader);
    // Hands one frame to the writer: Ended when the job ended (a failure, a
    // cancel), PastEnd when the frame lies past the end named meanwhile.
    enum class Handed { Yes, PastEnd, Ended };
    Handed Submit(DecodedFrame& frame, CaptureRequest& request);
    void ImageDone(bool saved, const CaptureFailure& failure);
    void Send(const std::optional<FrameJobProgress>& progress, const std::optional<FrameJobResult>& result);
    void EndReading(FrameJobEnd end, DiscError error = DiscError::None, const QString& detail = QString());

    ImageWriter& writer_;
    const FrameJobPlan plan_;
    std::unique_ptr<State> d;
};

} // namespace framelift

Q_DECLARE_METATYPE(framelift::FrameJobProgress)
Q_DECLARE_METATYPE(framelift::FrameJobResult)
