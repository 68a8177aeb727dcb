#pragma once
// Twips, 1/1440 inch, are the unit the windows were drawn in: 15 to a pixel
// at 96 dots per inch. Every conversion between twips and pixels is here.
//
// Dialog layouts are drawn for a font whose letters are 5.5 pixels wide on
// average. A wider font scales the whole layout so every text keeps the room
// it was drawn with.
#include <QFont>
#include <QRect>

namespace framelift {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kDesignTwipsPerPixel = 15;

// Twips per pixel on a display of dpi dots per inch; the design's 15 when
// the display does not say.
float TwipsPerPixel(int dpi);

// Between pixels and twips at tpp twips per pixel, fractions kept.
inline float PixelsAsTwips(float pixels, float tpp) { return pixels * tpp; }
inline float TwipsAsPixels(float twips, float tpp) { return twips / tpp; }
// The whole pixels that hold a length in twips at tpp twips per pixel.
int PixelsHolding(float twips, float tpp);

// A length drawn in twips, in whole pixels at the design's 15 twips per
// pixel, times scale (rounded to the nearest pixel).
int TwipsToPixels(int twips, double scale = 1.0);

// The factor for the font in use; never below 1.
double TwipsLayoutScale(const QFont& font);

// A rectangle given in twips, in pixels at that scale.
QRect TwipsRect(double scale, int left, int top, int width, int height);

} // namespace framelift
