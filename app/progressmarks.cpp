#include "app/progressmarks.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace framelift {

const QColor ProgressMarks::InColour(60, 200, 90);
const QColor ProgressMarks::OutColour(230, 70, 60);

ProgressMarks::ProgressMarks(QProgressBar* bar)
    : QWidget(bar)
{
    setObjectName(QStringLiteral("progressMarks"));
    // Clicks seek on the bar below, as they always did.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar->rect());
    bar->installEventFilter(this);
    hide(); // nothing to draw until a mark is set
}

void ProgressMarks::SetMarks(std::optional<double> in, std::optional<double> out)
{
    in_ = in;
    out_ = out;
    setVisible(in_ || out_);
    raise();
    update();
}

int ProgressMarks::XOf(double fraction, int width)
{
    return std::clamp(int(std::lround(std::clamp(fraction, 0.0, 1.0) * width)), 0, std::max(0, width - 1));
}

bool ProgressMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

// Each mark is a line across the bar with a small flag on its inner side:
// In points right, into the range; Out points left.
void ProgressMarks::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    const double flag = std::max(3, h / 2);
    auto draw = [&](double fraction, const QColor& colour, int direction) {
        const int x = XOf(fraction, width());
        p.fillRect(QRect(x - 1, 0, 2, h), colour);
        QPainterPath path;
        path.moveTo(x, 0);
        path.lineTo(x + direction * flag, 0);
        path.lineTo(x, flag);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    if (in_)
        draw(*in_, InColour, 1);
    if (out_)
        draw(*out_, OutColour, -1);
}

} // namespace framelift
