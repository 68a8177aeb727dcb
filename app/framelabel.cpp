/*
 * Keeps a plain-text label placed beside the time label. Show changes the text, re-places the
 * label and hides or shows it. An event filter on the time label re-places it whenever the layout
 * moves or resizes that label. Place works out the geometry from font metrics alone.
 */
#include "app/framelabel.h"

#include <QEvent>

namespace framelift {

FrameLabel::FrameLabel(QLabel* timeLabel, QLabel* heading, QWidget* parent)
    : QLabel(parent)
    , time_(timeLabel)
    , heading_(heading)
{
    setObjectName(QStringLiteral("frameLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setPalette(timeLabel->palette());
    hide();
    // This lets Place run after every move or resize the layout pass gives the time label.
    time_->installEventFilter(this);
}

QString FrameLabel::WidestTime()
{
    return QStringLiteral("00:00:00 / 00:00:00");
}

void FrameLabel::Show(const QString& text)
{
    if (text.isEmpty()) {
        if (!isHidden())
            hide();
        return;
    }
    // Re-placing only on a change of text is enough here, since moves of the time label come
    // through the event filter.
    if (text != this->text()) {
        setText(text);
        Place();
    }
    if (isHidden())
        show();
}

bool FrameLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == time_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        Place();
    return QLabel::eventFilter(watched, event);
}

void FrameLabel::Place()
{
    const QFontMetrics metrics = time_->fontMetrics();
    const int gap = metrics.averageCharWidth() * 2;
    const QRect t = time_->geometry();
    // The time text stands right-aligned in its label; this one ends before it.
    const int right = t.x() + t.width() - metrics.horizontalAdvance(WidestTime()) - gap;
    const int headingEnd = heading_->x() + heading_->fontMetrics().horizontalAdvance(heading_->text()) + gap;
    // The width is the text's width plus 2 pixels, clamped to the room between the heading's text
    // and the time text. For example, right 400, headingEnd 250 and text 120 give width 122 at x
    // 278. When they overlap the width is 0.
    const int width = std::min(fontMetrics().horizontalAdvance(text()) + 2, std::max(0, right - headingEnd));
    setGeometry(right - width, t.y(), width, t.height());
}

} // namespace framelift
