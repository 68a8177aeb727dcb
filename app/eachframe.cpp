#include "app/eachframe.h"

#include "app/asshown.h"
#include "app/framejobqueue.h"
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "playback/discnavigation.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "playback/snapshotoptions.h"
#include "system/ui.h"

#include <algorithm>

namespace framelift {

namespace {

// Ticks in a row without a title on screen (a menu) before the stretch ends:
// libVLC names no title for a moment while it changes titles.
constexpr int kTicksWithoutTitle = 25;

} // namespace

EachFrameCapture::EachFrameCapture(Player& player, Settings& settings, const LanguageReader& lang,
                                   const PlaybackState& state, FrameJobQueue& queue, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , state_(state)
    , queue_(queue)
{
    connect(&queue_, &FrameJobQueue::ended, this, [this](FrameJob* job) { JobEnded(job); });
}

std::vector<FrameJob*> EachFrameCapture::Jobs() const
{
    std::vector<FrameJob*> all;
    for (const QPointer<FrameJob>& job : jobs_) {
        if (job && queue_.Contains(job))
            all.push_back(job);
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
    plan.disc = state_.disc().path;
    plan.title = frame.info.title;
    plan.first = frame.info.frame;
    plan.last = FrameJob::OpenEnd;
    plan.request = CaptureRequestOf(settings_, state_.discLabel());
    SaveAsShown(player_, plan);
    auto job = std::make_unique<FrameJob>(host->imageWriter(), plan);
    job->AllowUpTo(plan.first);
    lastSeen_ = plan.first;
    untitledTicks_ = 0;
    // It starts now, or once the jobs asked for before it are saved.
    current_ = queue_.Add(std::move(job));
    jobs_.push_back(current_);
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

void EachFrameCapture::Stopped()
{
    if (current_) {
        current_ = nullptr;
        emit switched(false);
    }
}

// The queue tells the user what the end has to say.
void EachFrameCapture::JobEnded(FrameJob* job)
{
    if (job == current_) { // a disc that cannot be read ends the stretch followed
        current_ = nullptr;
        emit switched(false);
    }
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                               [job](const QPointer<FrameJob>& j) { return !j || j == job; }),
                jobs_.end());
}

} // namespace framelift
