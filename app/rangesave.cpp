/*
 * Keeps the In and Out marks and the ranges handed to the frame job queue, each paired with its
 * dialog. A mark is taken from the frame the player shows now, and every change is redrawn on the
 * progress bar through ProgressMarks. SaveRange and SaveStills build a FrameJobPlan, a FrameJob
 * and a RangeDialog and pass them to Queue, which gives the job to the queue. The queue owns the
 * jobs. ranges_ holds QPointers, so a deleted job or dialog reads as null. The queue's started
 * signal brings a dialog its first progress, and ended closes the dialog and removes the range.
 */
#include "app/rangesave.h"

#include "app/asshown.h"
#include "app/framejobqueue.h"
#include "app/progressmarks.h"
#include "app/rangedialog.h"
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "playback/capturefeedback.h"
#include "playback/discnavigation.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "playback/stagewidget.h"
#include "system/ui.h"

#include <QProgressBar>

#include <algorithm>

namespace framelift {

RangeSave::RangeSave(Player& player, Settings& settings, const LanguageReader& lang, const PlaybackState& state,
                     FrameJobQueue& queue, QProgressBar* movieProgress, QWidget* window, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , state_(state)
    , queue_(queue)
    , window_(window)
{
    // The marks layer is a child widget of the bar, so Qt deletes it along with the bar.
    marks = new ProgressMarks(movieProgress);
    connect(&queue_, &FrameJobQueue::started, this, &RangeSave::Started);
    connect(&queue_, &FrameJobQueue::ended, this, &RangeSave::Ended);
}

RangeSave::~RangeSave()
{
    // Each dialog left open is closed without asking the queue to cancel its job.
    for (const Range& r : ranges_)
        CloseDialog(r.dialog);
}

FrameJob* RangeSave::Job() const
{
    const std::vector<FrameJob*> jobs = Jobs();
    return jobs.empty() ? nullptr : jobs.front();
}

RangeDialog* RangeSave::Dialog() const
{
    for (const Range& r : ranges_) {
        // A range counts only while the queue still holds its job. Queue appends to ranges_, so
        // the first match is the oldest.
        if (r.job && queue_.Contains(r.job))
            return r.dialog;
    }
    return nullptr;
}

std::vector<FrameJob*> RangeSave::Jobs() const
{
    std::vector<FrameJob*> jobs;
    for (const Range& r : ranges_) {
        if (r.job && queue_.Contains(r.job))
            jobs.push_back(r.job);
    }
    return jobs;
}

std::optional<RangeSave::Mark> RangeSave::MarkHere()
{
    // A player that is not a FrameSource gives no frame, and the user is then told that no title
    // is shown.
    auto* source = dynamic_cast<FrameSource*>(&player_);
    float position = -1;
    try {
        // A PlayerError leaves position at -1, which counts as nothing shown.
        position = player_.PlayPosition();
    } catch (const PlayerError&) {
    }
    const DecodedFrame frame = source && position >= 0 ? source->CurrentFrame() : DecodedFrame{};
    // A mark needs an image, a title above 0 and a frame number of 0 or more.
    if (!frame.image || frame.info.title <= 0 || frame.info.frame < 0) {
        ui().message(lang_.Text(QStringLiteral("162")), QString(), MsgIcon::Information);
        return std::nullopt;
    }
    // The bar position is clamped to 0 to 1 for drawing, so 1.02 is drawn at the bar's end.
    return Mark{frame.info.title, frame.info.frame, frame.info.timecode, std::clamp(double(position), 0.0, 1.0)};
}

bool RangeSave::MarkIn()
{
    return SetMark(in_, "163");
}

bool RangeSave::MarkOut()
{
    return SetMark(out_, "164");
}

bool RangeSave::SetMark(std::optional<Mark>& mark, const char* key)
{
    std::optional<Mark> here = MarkHere();
    if (!here)
        return false;
    // When no frame is shown, the old mark stays as it was.
    mark = std::move(here);
    ShowMarks();
    // The mark is set either way; the notice shows only when the stage is a StageWidget.
    if (auto* stage = qobject_cast<StageWidget*>(player_.stageWidget()))
        stage->showNotice(lang_.Text(QString::fromLatin1(key)).arg(mark->timecode), CaptureFeedback::NoticeMs);
    return true;
}

void RangeSave::ClearMarks()
{
    in_.reset();
    out_.reset();
    ShowMarks();
}

void RangeSave::ShowMarks()
{
    marks->SetMarks(in_ ? std::optional<double>(in_->fraction) : std::nullopt,
                    out_ ? std::optional<double>(out_->fraction) : std::nullopt);
}

bool RangeSave::SaveRange()
{
    auto refuse = [this](const char* key) {
        ui().message(lang_.Text(QString::fromLatin1(key)), QString(), MsgIcon::Information);
        return false;
    };
    // The checks run in this order: both marks set, both on one title, Out not before In. In equal
    // to Out passes as a one-frame range.
    if (!in_ || !out_)
        return refuse("159");
    if (in_->title != out_->title)
        return refuse("161");
    if (out_->frame < in_->frame)
        return refuse("160");
    auto* host = dynamic_cast<CaptureHost*>(&player_);
    if (!host)
        return false;
    // The same range asked for again while it waits or saves: its dialog comes to the front.
    const Mark in = *in_, out = *out_;
    if (ShowQueued([&](const FrameJobPlan& p) {
            // Only a range job matches here, never a stills job, and only with the same title,
            // first frame and last frame.
            return !p.stills && p.title == in.title && p.first == in.frame && p.last == out.frame;
        }))
        return true;

    FrameJobPlan plan;
    plan.disc = state_.disc().path;
    plan.title = in_->title;
    plan.first = in_->frame;
    plan.last = out_->frame;
    // A mark is taken from the picture's estimated number while playing: one
    // just past the title's end means its last frame.
    plan.clampEnd = true;
    plan.request = CaptureRequestOf(settings_, state_.discLabel());
    SaveAsShown(player_, plan);
    auto job = std::make_unique<FrameJob>(host->imageWriter(), plan);

    auto* dialog = new RangeDialog(lang_, lang_.CancelCaption(), window_);
    // The total counts both ends: In at 100 and Out at 149 give 50 frames.
    dialog->SetRange(plan.title, in_->timecode, out_->timecode, plan.last - plan.first + 1);
    Queue(std::move(job), dialog);
    return true;
}

bool RangeSave::SaveStills(StillsPer per)
{
    auto* host = dynamic_cast<CaptureHost*>(&player_);
    if (!host)
        return false;
    const std::optional<Mark> here = MarkHere(); // tells the user when no title is shown
    if (!here)
        return false;
    // Any queued stills job of the same kind for the same title counts as this one.
    if (ShowQueued([&](const FrameJobPlan& p) { return p.stills == per && p.title == here->title; }))
        return true;

    FrameJobPlan plan;
    plan.disc = state_.disc().path;
    plan.title = here->title;
    plan.stills = per;
    plan.request = CaptureRequestOf(settings_, state_.discLabel());
    SaveAsShown(player_, plan);
    auto job = std::make_unique<FrameJob>(host->imageWriter(), plan);

    auto* dialog = new RangeDialog(lang_, lang_.CancelCaption(), window_);
    dialog->setWindowTitle(lang_.Text(QLatin1String(per == StillsPer::Shot ? "260" : "261")));
    dialog->SetStills(lang_.Text(QLatin1String(per == StillsPer::Shot ? "263" : "264")).arg(plan.title));
    Queue(std::move(job), dialog);
    return true;
}

bool RangeSave::ShowQueued(const std::function<bool(const FrameJobPlan&)>& same)
{
    for (const Range& r : ranges_) {
        if (r.job && queue_.Contains(r.job) && same(r.job->Plan())) {
            if (r.dialog) {
                r.dialog->show();
                r.dialog->raise();
                r.dialog->activateWindow();
            }
            return true;
        }
    }
    return false;
}

void RangeSave::Queue(std::unique_ptr<FrameJob> job, RangeDialog* dialog)
{
    // The dialog deletes itself when closed, and its QPointer in ranges_ then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The job sends its progress on this thread; the connection dies with either end.
    connect(job.get(), &FrameJob::progressed, dialog, &RangeDialog::SetProgress);
    FrameJob* queued = job.get();
    ranges_.push_back({queued, dialog});
    // The QPointer keeps a cancel that comes after the queue deleted the job from touching it.
    connect(dialog, &RangeDialog::cancelRequested, this, [this, queued = QPointer<FrameJob>(queued)] {
        if (queued)
            queue_.Cancel(queued); // what was handed over is still saved, whole
    });
    dialog->show();
    // The queue takes ownership here, and queued is only a pointer to the job from now on.
    queue_.Add(std::move(job));
    // A job that does not run at once shows the waiting text until Started gives it a progress.
    if (!queue_.Running(queued))
        dialog->SetWaiting();
}

void RangeSave::Started(FrameJob* job)
{
    for (const Range& r : ranges_) {
        // The job's current progress replaces the waiting text as soon as the job runs.
        if (r.job == job && r.dialog)
            r.dialog->SetProgress(job->Progress());
    }
}

// The queue tells the user what the end has to say.
void RangeSave::Ended(FrameJob* job)
{
    for (auto it = ranges_.begin(); it != ranges_.end();) {
        // Ranges whose job has already been deleted are dropped here too, along with the range
        // that ended.
        if (!it->job || it->job == job) {
            CloseDialog(it->dialog);
            it = ranges_.erase(it);
        } else {
            ++it;
        }
    }
}

// Closing goes through reject(), which would ask for a cancel.
void RangeSave::CloseDialog(RangeDialog* dialog)
{
    if (dialog) {
        // Disconnecting first keeps the cancelRequested that close triggers through reject from
        // reaching queue_.Cancel. The dialog deletes itself once closed.
        dialog->disconnect(this);
        dialog->close();
    }
}

} // namespace framelift
