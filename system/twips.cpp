#include "system/twips.h"

#include <QFontMetricsF>
#include <algorithm>

namespace framelift {

double TwipsLayoutScale(const QFont& font)
{
    const QFontMetricsF fm(font);
    const double letter =
        fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52.0;
    return std::max(1.0, letter / 5.5);
}

QRect TwipsRect(double scale, int left, int top, int width, int height)
{
    const auto px = [scale](int t) { return qRound(t * scale / 15.0); };
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace framelift
