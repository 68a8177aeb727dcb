/*
 * StageWidget draws the latest shared frame inside black, fitted at its display aspect, with an
 * optional notice band over the picture's bottom left, and turns keys and clicks into navigate and
 * leave-full-screen signals. setFrame stores the frame and repaints the whole widget. showNotice
 * repaints only the old and new band areas, and a single-shot timer clears the notice by calling
 * showNotice with empty text. Painting, band placement and click hit testing all share
 * pictureRect, which follows the frame, its display size and the widget's size.
 */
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
    // StrongFocus lets the widget take focus, so it receives the arrow, Return and Escape keys
    // that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] { showNotice(QString(), 0); });
}

void StageWidget::showNotice(const QString& text, int msecs)
{
    // Stopping first makes a new notice restart its own timeout, so an older timer never clears a
    // notice that should stay until replaced.
    noticeTimer_.stop();
    if (text != notice_) {
        // Only the band is painted again: continuous capture names a hundred
        // images a second, and the picture itself need not be redrawn for it.
        const QRect before = noticeBand(fontMetrics()).rect;
        notice_ = text;
        // The old band is included so its pixels are redrawn when the new text is shorter or
        // empty.
        update(QRegion(before).united(noticeBand(fontMetrics()).rect));
    }
    if (!text.isEmpty() && msecs > 0)
        noticeTimer_.start(msecs);
}

void StageWidget::setFrame(std::shared_ptr<const QImage> frame, QSize displaySize)
{
    frame_ = std::move(frame);
    displaySize_ = displaySize;
    update();
}

QRect StageWidget::FitPicture(QSize displaySize, QRect area)
{
    // An empty result is what paintEvent and the click test treat as no picture.
    if (displaySize.isEmpty() || area.isEmpty())
        return {};
    // For example, 768x576 in a 1000x600 area becomes 800x600, centred with 100 pixels of black on
    // each side.
    const QSize fitted = displaySize.scaled(area.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), fitted);
    r.moveCenter(area.center());
    return r;
}

QRect StageWidget::pictureRect() const
{
    if (!frame_ || frame_->isNull())
        return {};
    // An empty display size falls back to the frame's coded size, so the picture keeps the stored
    // pixel shape.
    return FitPicture(displaySize_.isEmpty() ? frame_->size() : displaySize_, rect());
}

void StageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    if (picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        // Black only around the picture, so each pixel is painted once.
        const QRegion around = QRegion(rect()).subtracted(picture);
        for (const QRect& r : around)
            painter.fillRect(r, Qt::black);
        // Drawing into the fitted rect scales the coded frame, which is what applies the display
        // aspect.
        painter.drawImage(picture, *frame_);
    }
    const NoticeBand band = noticeBand(painter.fontMetrics());
    if (band.rect.isEmpty())
        return;
    painter.fillRect(band.rect, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    painter.drawText(band.rect, Qt::AlignCenter, band.text);
}

// White on a dark band at the bottom left of the picture, readable on any frame.
StageWidget::NoticeBand StageWidget::noticeBand(const QFontMetrics& metrics) const
{
    if (notice_.isEmpty())
        return {};
    const QRect picture = pictureRect();
    const QRect area = picture.isEmpty() ? rect() : picture;
    // With a 15-pixel line height, the margin is 5: the band is text width plus 10 by 20, offset 5
    // in from the corner.
    const int margin = metrics.height() / 3;
    NoticeBand band;
    band.text = metrics.elidedText(notice_, Qt::ElideMiddle, std::max(0, area.width() - 4 * margin));
    band.rect = QRect(0, 0, metrics.horizontalAdvance(band.text) + 2 * margin, metrics.height() + margin);
    band.rect.moveBottomLeft(area.bottomLeft() + QPoint(margin, -margin));
    return band;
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
        // Outside the full-screen view, Escape goes to the base class like any unhandled key,
        // without being accepted.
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
    // Clicks outside the picture, or with other buttons, go to the base class.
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
