#include "app/rangesave.h"

#include "app/framejobend.h"
#include "app/progressmarks.h"
#include "app/rangedialog.h"
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "disc/discsource.h"
#include "playback/capturefeedback.h"
#include "playback/discnavigation.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "playback/stagewidget.h"
#include "system/ui.h"

#include <QProgressBar>

#include <algorithm>

namespace framelift {

RangeSave::RangeSave(Player& player, Settings& settings, const LanguageReader& lang, QProgressBar* movieProgress,
                     QWidget* window, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , window_(window)
{
    marks = new ProgressMarks(movieProgress);
}

RangeSave::~RangeSave()
{
    CloseDialog();
}

std::optional<RangeSave::Mark> RangeSave::MarkHere()
{
    auto* source = dynamic_cast<FrameSource*>(&player_);
    float position = -1;
    try {
        position = player_.PlayPosition();
    } catch (const PlayerError&) {
    }
    const DecodedFrame frame = source && position >= 0 ? source->CurrentFrame() : DecodedFrame{};
    if (!frame.image || frame.info.title <= 0 || frame.info.frame < 0) {
        ui().message(lang_.Text(QStringLiteral("162")), QString(), MsgIcon::Information);
        return std::nullopt;
    }
    return Mark{frame.info.title, frame.info.frame, frame.info.timecode, std::clamp(double(position), 0.0, 1.0)};
}

bool RangeSave::MarkIn()
{
    std::optional<Mark> mark = MarkHere();
    if (!mark)
        return false;
    in_ = std::move(mark);
    ShowMarks();
    if (auto* stage = qobject_cast<StageWidget*>(player_.stageWidget()))
        stage->showNotice(lang_.Text(QStringLiteral("163")).arg(in_->timecode), CaptureFeedback::NoticeMs);
    return true;
}

bool RangeSave::MarkOut()
{
    std::optional<Mark> mark = MarkHere();
    if (!mark)
        return false;
    out_ = std::move(mark);
    ShowMarks();
    if (auto* stage = qobject_cast<StageWidget*>(player_.stageWidget()))
        stage->showNotice(lang_.Text(QStringLiteral("164")).arg(out_->timecode), CaptureFeedback::NoticeMs);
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
    if (job_) {
        if (dialog_) {
            dialog_->show();
            dialog_->raise();
            dialog_->activateWindow();
        }
        return true;
    }
    auto refuse = [this](const char* key) {
        ui().message(lang_.Text(QString::fromLatin1(key)), QString(), MsgIcon::Information);
        return false;
    };
    if (!in_ || !out_)
        return refuse("159");
    if (in_->title != out_->title)
        return refuse("161");
    if (out_->frame < in_->frame)
        return refuse("160");
    auto* host = dynamic_cast<CaptureHost*>(&player_);
    if (!host)
        return false;

    FrameJobPlan plan;
    plan.disc = ResolveDisc(settings_.CurrentDrive).path;
    plan.title = in_->title;
    plan.first = in_->frame;
    plan.last = out_->frame;
    // A mark is taken from the picture's estimated number while playing: one
    // just past the title's end means its last frame.
    plan.clampEnd = true;
    plan.request = CaptureRequestOf(settings_);
    // The frames are saved as the player shows them.
    if (const auto* navigation = dynamic_cast<const DiscNavigation*>(&player_))
        plan.reader.deinterlace = navigation->Deinterlace();
    job_ = std::make_unique<FrameJob>(host->imageWriter(), plan);

    dialog_ = new RangeDialog(lang_, settings_.CancelCaption, window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->SetRange(plan.title, in_->timecode, out_->timecode, plan.last - plan.first + 1);
    connect(job_.get(), &FrameJob::progressed, dialog_, &RangeDialog::SetProgress);
    connect(job_.get(), &FrameJob::finished, this, &RangeSave::Finished);
    connect(dialog_, &RangeDialog::cancelRequested, this, [this] {
        if (job_)
            job_->Cancel(); // what was handed over is still saved, whole
    });
    job_->Start();
    dialog_->show();
    emit jobStarted(job_.get());
    return true;
}

void RangeSave::CancelAll()
{
    if (job_)
        job_->Cancel();
}

void RangeSave::CloseDialog()
{
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
}

void RangeSave::Finished(const FrameJobResult& result)
{
    CloseDialog();
    TellFrameJobEnd(result, lang_);
    job_.release()->deleteLater(); // its signal is still being delivered
}

} // namespace framelift
