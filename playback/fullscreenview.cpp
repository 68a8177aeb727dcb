#include "playback/fullscreenview.h"

namespace framelift {

FullScreenView::FullScreenView(QObject* context, std::function<void(StageWidget::Navigate)> navigate,
                               std::function<void()> leave)
    : context_(context)
    , navigate_(std::move(navigate))
    , leave_(std::move(leave))
{
}

void FullScreenView::Show(std::shared_ptr<const QImage> frame, QSize displaySize)
{
    if (!view_) {
        view_ = std::make_unique<StageWidget>();
        // The view is not a window of its own for the program: closing the
        // main window ends the program even while it shows.
        view_->setAttribute(Qt::WA_QuitOnClose, false);
        view_->setFullScreenView(true);
        view_->setWindowTitle(QStringLiteral("Framelift"));
        QObject::connect(view_.get(), &StageWidget::navigate, context_,
                         [this](StageWidget::Navigate a) { navigate_(a); });
        // Queued: the view is hidden outside its own event handler.
        QObject::connect(view_.get(), &StageWidget::leaveFullScreenRequested, context_,
                         [this] { if (Showing()) leave_(); }, Qt::QueuedConnection);
    }
    view_->setFrame(std::move(frame), displaySize);
    view_->showFullScreen();
    view_->activateWindow();
    view_->setFocus();
}

void FullScreenView::Hide()
{
    if (!view_)
        return;
    if (view_->isVisible())
        view_->hide();
    view_->setFrame(nullptr, {});
}

void FullScreenView::SetFrame(std::shared_ptr<const QImage> frame, QSize displaySize)
{
    if (Showing())
        view_->setFrame(std::move(frame), displaySize);
}

} // namespace framelift
