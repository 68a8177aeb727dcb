/*
 * Converts lengths between twips and pixels, either at a display's own density or at the design's
 * 15 twips per pixel times a layout scale taken from the font.
 */
#include "system/twips.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace framelift {

float TwipsPerPixel(int dpi)
{
    // At 96 dpi this gives 1440 / 96 = 15; a dpi of 0 or below falls back to the design's 15.
    return dpi > 0 ? float(kTwipsPerInch) / float(dpi) : float(kDesignTwipsPerPixel);
}

int PixelsHolding(float twips, float tpp)
{
    return int(std::ceil(TwipsAsPixels(twips, tpp)));
}

int TwipsToPixels(int twips, double scale)
{
    return qRound(twips * scale / kDesignTwipsPerPixel);
}

double TwipsLayoutScale(const QFont& font)
{
    const QFontMetricsF fm(font);
    const double letter =
        fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52.0;
    // Average letter width against the design's 5.5 pixels: 7.7 pixels gives 1.4, while a narrower
    // font stays at 1, so layouts never shrink.
    return std::max(1.0, letter / 5.5);
}

QRect TwipsRect(double scale, int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left, scale), TwipsToPixels(top, scale), TwipsToPixels(width, scale),
                 TwipsToPixels(height, scale));
}

} // namespace framelift
