#pragma once
// The full-screen view of the player's picture: a stage of its own, made the
// first time it is asked for, shown over the whole screen and hidden again.
// It is no window of its own for the program (closing the main window still
// ends the program), and Esc or a double-click on it asks to leave.
#include "playback/stagewidget.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>

namespace framelift {

class FullScreenView {
public:
    // The view's menu keys go to navigate and its wish to leave to leave,
    // both on context's thread and only while context lives.
    FullScreenView(QObject* context, std::function<void(StageWidget::Navigate)> navigate,
                   std::function<void()> leave);

    bool Showing() const { return view_ && view_->isVisible(); }
    // Shows frame over the whole screen, with the keyboard's focus.
    void Show(std::shared_ptr<const QImage> frame, QSize displaySize);
    // Hides the view and lets go of its frame.
    void Hide();
    // The frame shown while it shows.
    void SetFrame(std::shared_ptr<const QImage> frame, QSize displaySize);
    StageWidget* view() const { return view_.get(); }

private:
    QObject* context_;
    std::function<void(StageWidget::Navigate)> navigate_;
    std::function<void()> leave_;
    std::unique_ptr<StageWidget> view_;
};

} // namespace framelift
