#include "app/eachframe.h"

#include "app/framejobend.h"
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "disc/discsource.h"
#include "playback/discnavigation.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "system/ui.h"

namespace framelift {

namespace {

// Ticks in a row without a title on screen (a menu) before the stretch ends:
// libVLC names no title for a moment while it changes titles.
constexpr int kTicksWithoutTitle = 25;

} // namespace

EachFrameCapture::EachFrameCapture(Player& player, Settings& settings, const LanguageReader& lang, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
{
}

// The jobs cancel and wait for the writer to finish what they handed over.
EachFrameCapture::~EachFrameCapture() = default;

std::vector<FrameJob*> EachFrameCapture::Jobs() const
{
    std::vector<FrameJob*> all;
    if (current_)
        all.push_back(current_);
    for (const auto& job : jobs_) {
        if (job.get() != current_)
            all.push_back(job.get());
    }
    return all;
}

void EachFrameCapture::Toggle()
{
    if (current_) {
        SwitchOff();
        return;
    }
    auto* source = dynamic_cast<FrameSource*>(&player_);
    auto* host = dynamic_cast<CaptureHost*>(&player_);
    if (!source || !host)
        return;
    try {
        if (player_.PlayPosition() < 0)
            return; // nothing loaded
    } catch (const PlayerError&) {
        return;
    }
    const DecodedFrame frame = source->CurrentFrame();
    if (!frame.image || frame.info.title <= 0 || frame.info.frame < 0) {
        ui().message(lang_.Text(QStringLiteral("162")), QString(), MsgIcon::Information);
        return;
    }
    FrameJobPlan plan;
    plan.disc = ResolveDisc(settings_.CurrentDrive).path;
    plan.title = frame.info.title;
    plan.first = frame.info.frame;
    plan.last = FrameJob::OpenEnd;
    plan.request = CaptureRequestOf(settings_);
    // The frames are saved as the player shows them.
    if (const auto* navigation = dynamic_cast<const DiscNavigation*>(&player_))
        plan.reader.deinterlace = navigation->Deinterlace();
    auto job = std::make_unique<FrameJob>(host->imageWriter(), plan);
    FrameJob* started = job.get();
    connect(started, &FrameJob::finished, this,
            [this, started](const FrameJobResult& result) { JobFinished(started, result); });
    current_ = started;
    lastSeen_ = plan.first;
    untitledTicks_ = 0;
    started->AllowUpTo(plan.first);
    started->Start();
    jobs_.push_back(std::move(job));
    emit jobStarted(started);
    emit switched(true);
}

void EachFrameCapture::SwitchOff()
{
    if (!current_)
        return;
    qint64 last = lastSeen_;
    // The frame on screen now is the last one, when it is still of the title.
    if (auto* source = dynamic_cast<FrameSource*>(&player_)) {
        const DecodedFrame frame = source->CurrentFrame();
        if (frame.image && frame.info.title == current_->Plan().title && frame.info.frame >= 0)
            last = frame.info.frame;
    }
    End(last);
}

void EachFrameCapture::End(qint64 last)
{
    FrameJob* job = current_;
    current_ = nullptr;
    job->Finish(last);
    emit switched(false);
}

void EachFrameCapture::Tick()
{
    if (!current_)
        return;
    float position = -1;
    try {
        position = player_.PlayPosition();
    } catch (const PlayerError&) {
        return;
    }
    if (position < 0) { // stopped: the frames up to the last one seen
        End(lastSeen_);
        return;
    }
    if (position >= 1) { // played to the end of the title
        End(FrameJob::TitleEnd);
        return;
    }
    auto* source = dynamic_cast<FrameSource*>(&player_);
    const DecodedFrame frame = source->CurrentFrame();
    if (!frame.image)
        return;
    const int title = current_->Plan().title;
    const bool otherTitle = frame.info.title > 0 && frame.info.title != title;
    untitledTicks_ = frame.info.title <= 0 ? untitledTicks_ + 1 : 0;
    if (otherTitle || untitledTicks_ >= kTicksWithoutTitle) {
        // The title was left: played to its end (the next title or the
        // menu follows), or left part way by the user.
        const qint64 frames = current_->TitleFrames();
        End(frames >= 0 && lastSeen_ >= frames - 1 - EndSlack ? FrameJob::TitleEnd : lastSeen_);
        return;
    }
    if (frame.info.title == title && frame.info.frame >= 0) {
        lastSeen_ = frame.info.frame;
        current_->AllowUpTo(lastSeen_);
    }
}

void EachFrameCapture::CancelAll()
{
    for (const auto& job : jobs_)
        job->Cancel();
    if (current_) {
        current_ = nullptr;
        emit switched(false);
    }
}

void EachFrameCapture::JobFinished(FrameJob* job, const FrameJobResult& result)
{
    if (job == current_) {
        current_ = nullptr;
        emit switched(false);
    }
    TellFrameJobEnd(result, lang_);
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->get() == job) {
            it->release()->deleteLater(); // its signal is still being delivered
            jobs_.erase(it);
            break;
        }
    }
}

} // namespace framelift
