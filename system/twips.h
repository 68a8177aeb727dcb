#pragma once
// Dialog layouts are drawn in twips, 15 to a pixel, for a font whose letters
// are 5.5 pixels wide on average. A wider font scales the whole layout so
// every text keeps the room it was drawn with.
#include <QFont>
#include <QRect>

namespace framelift {

// The factor for the font in use; never below 1.
double TwipsLayoutScale(const QFont& font);

// A rectangle given in twips, in pixels at that scale.
QRect TwipsRect(double scale, int left, int top, int width, int height);

} // namespace framelift
