#include "playback/pausedframe.h"

#include <QMetaObject>

namespace framelift {

namespace {
// How long a question about a title waits for the reader.
constexpr int kTitleWaitMs = 3000;
} // namespace

PausedFrame::PausedFrame(const FramePool& pool, QObject* parent)
    : QObject(parent)
{
    worker_ = std::make_unique<ExactFrameWorker>(history_, pool, [this] {
        QMetaObject::invokeMethod(this, [this] { TakeResults(); }, Qt::QueuedConnection);
    });
}

PausedFrame::~PausedFrame()
{
    worker_.reset(); // joins the thread before the history goes
}

void PausedFrame::SetDisc(const QString& path)
{
    Release();
    history_.Clear();
    worker_->SetDisc(path);
}

void PausedFrame::SetSubtitles(int stream)
{
    if (stream == subtitles_)
        return;
    subtitles_ = stream;
    worker_->SetSubtitles(stream);
    // While playing, the pictures kept are the player's own, which show its
    // subtitle already; an exact frame on screen is read again.
    if (state_ == State::Shown)
        ReadAgain();
}

void PausedFrame::SetDeinterlace(DeinterlaceMode mode)
{
    worker_->SetDeinterlace(mode);
    ReadAgain();
}

void PausedFrame::ReadAgain()
{
    history_.Clear();
    if (state_ == State::Shown) {
        // The same frame, read again in the new mode.
        worker_->Cancel();
        queuedStep_ = 0;
        queuedGoTo_.reset();
        pending_ = worker_->RequestShow(frame_.info.title, frame_.info.frame);
    }
}

void PausedFrame::Paused(int title, qint64 estimate, quint64 shownAs, int picturesPerFrame)
{
    worker_->Cancel();
    state_ = State::Finding;
    queuedStep_ = 0;
    queuedGoTo_.reset();
    pending_ = worker_->RequestIdentify({title, estimate, shownAs, picturesPerFrame});
}

void PausedFrame::Release()
{
    worker_->Cancel();
    resumeThumbs_.clear();
    state_ = State::Off;
    pending_ = 0;
    queuedStep_ = 0;
    queuedGoTo_.reset();
    // Pictures shown before a resume or a seek do not continue those after it.
    history_.DropUnnumbered();
}

void PausedFrame::Resume()
{
    if (state_ != State::Shown)
        return;
    worker_->Cancel();
    queuedStep_ = 0;
    queuedGoTo_.reset();
    resumeThumbs_.clear();
    // The player starts up to a second and a half before; it shows the
    // frame a little later than asked at most.
    state_ = State::Resuming;
    pending_ = worker_->RequestThumbnails(frame_.info.title, frame_.info.frame - kResumeFramesBefore,
                                          frame_.info.frame + kResumeFramesAfter);
}

bool PausedFrame::Follow(int title, qint64 estimate)
{
    if (state_ != State::Off || title <= 0)
        return false;
    worker_->Cancel();
    resumeThumbs_.clear();
    pending_ = worker_->RequestThumbnails(title, std::max<qint64>(0, estimate - kFollowFramesBefore),
                                          estimate + kFollowFramesAfter);
    return pending_ != 0;
}

void PausedFrame::Hold()
{
    if (state_ != State::Resuming)
        return;
    worker_->Cancel();
    pending_ = 0;
    state_ = State::Shown;
    history_.DropUnnumbered();
}

std::optional<qint64> PausedFrame::Locate(const QImage& picture) const
{
    if (resumeThumbs_.empty())
        return std::nullopt;
    const FrameMatch m = MatchPicture(MakeThumbnail(picture), resumeThumbs_);
    return m.certain ? std::optional<qint64>(m.frame) : std::nullopt;
}

bool PausedFrame::WaitUntilShown(int ms)
{
    if (pending_ != 0) {
        worker_->WaitForResult(pending_, ms);
        TakeResults();
    }
    return state_ == State::Shown;
}

void PausedFrame::Show(const DecodedFrame& frame)
{
    frame_ = frame;
    state_ = State::Shown;
    emit frameShown(frame_);
}

void PausedFrame::Request(int title, qint64 frame)
{
    if (const std::optional<DecodedFrame> held = history_.Find(title, frame)) {
        // Known already: shown at once, without a trip to the reader.
        if (title_.number != title)
            if (const std::optional<TitleInfo> t = worker_->Title(title, kTitleWaitMs))
                title_ = *t;
        Show(*held);
        return;
    }
    if (state_ != State::Shown)
        state_ = State::Finding;
    pending_ = worker_->RequestShow(title, frame);
}

void PausedFrame::Step(int delta)
{
    if (delta == 0 || state_ == State::Off)
        return;
    if (pending_ != 0) {
        queuedStep_ = delta;
        queuedGoTo_.reset();
        return;
    }
    const qint64 target = frame_.info.frame + delta;
    if (target < 0 || target >= title_.frameCount)
        return;
    Request(frame_.info.title, target);
}

bool PausedFrame::GoTo(int title, qint64 frame)
{
    const std::optional<TitleInfo> t = worker_->Title(title, kTitleWaitMs);
    if (!t || frame < 0 || frame >= t->frameCount)
        return false;
    queuedStep_ = 0;
    if (pending_ != 0 && state_ == State::Shown) {
        queuedGoTo_ = {title, frame};
        return true;
    }
    // A frame still being identified is not needed any more.
    worker_->Cancel();
    pending_ = 0;
    queuedGoTo_.reset();
    Request(title, frame);
    return true;
}

std::optional<TitleInfo> PausedFrame::Title(int title)
{
    if (title_.number == title && title_.frameCount > 0)
        return title_;
    return worker_->Title(title, kTitleWaitMs);
}

std::optional<bool> PausedFrame::Interlaced(int title)
{
    return worker_->Interlaced(title, kTitleWaitMs);
}

std::optional<QRect> PausedFrame::PictureArea(int title, int ms)
{
    return worker_->PictureArea(title, ms);
}

void PausedFrame::TakeResults()
{
    while (std::optional<FoundFrame> r = worker_->TakeResult()) {
        if (r->request != pending_)
            continue; // answered after it stopped mattering
        pending_ = 0;
        if (r->kind == FoundKind::Thumbnails) {
            resumeThumbs_ = std::move(r->thumbs);
            continue;
        }
        if (r->kind == FoundKind::Failed) {
            // A frame on screen stays; without one the player's picture does.
            if (state_ == State::Finding || state_ == State::Resuming)
                state_ = State::Off;
            if (r->error != DiscError::None)
                emit failed(r->error, r->detail);
            queuedStep_ = 0;
            queuedGoTo_.reset();
            continue;
        }
        if (r->kind == FoundKind::Identified) {
            lastMatched_ = r->matched;
            lastDistance_ = r->distance;
        }
        title_ = r->title;
        Show(r->frame);
    }
    RunQueued();
}

void PausedFrame::RunQueued()
{
    if (pending_ != 0 || state_ != State::Shown)
        return;
    if (queuedGoTo_) {
        const auto [title, frame] = *queuedGoTo_;
        queuedGoTo_.reset();
        GoTo(title, frame);
    } else if (queuedStep_ != 0) {
        const int delta = queuedStep_;
        queuedStep_ = 0;
        Step(delta);
    }
}

} // namespace framelift
