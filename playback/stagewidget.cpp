#include "playback/stagewidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace framelift {

StageWidget::StageWidget(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted on each update: no background fill needed first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

void StageWidget::setFrame(std::shared_ptr<const QImage> frame, QSize displaySize)
{
    frame_ = std::move(frame);
    displaySize_ = displaySize;
    update();
}

QRect StageWidget::FitPicture(QSize displaySize, QRect area)
{
    if (displaySize.isEmpty() || area.isEmpty())
        return {};
    const QSize fitted = displaySize.scaled(area.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), fitted);
    r.moveCenter(area.center());
    return r;
}

QRect StageWidget::pictureRect() const
{
    if (!frame_ || frame_->isNull())
        return {};
    return FitPicture(displaySize_.isEmpty() ? frame_->size() : displaySize_, rect());
}

void StageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Black only around the picture, so each pixel is painted once.
    const QRegion around = QRegion(rect()).subtracted(picture);
    for (const QRect& r : around)
        painter.fillRect(r, Qt::black);
    painter.drawImage(picture, *frame_);
}

void StageWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up: emit navigate(Navigate::Up); break;
    case Qt::Key_Down: emit navigate(Navigate::Down); break;
    case Qt::Key_Left: emit navigate(Navigate::Left); break;
    case Qt::Key_Right: emit navigate(Navigate::Right); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit navigate(Navigate::Activate); break;
    case Qt::Key_Escape:
        if (fullScreenView_) {
            emit leaveFullScreenRequested();
            break;
        }
        [[fallthrough]];
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void StageWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint())) {
        emit navigate(Navigate::Activate);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StageWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (fullScreenView_ && event->button() == Qt::LeftButton) {
        emit leaveFullScreenRequested();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace framelift
