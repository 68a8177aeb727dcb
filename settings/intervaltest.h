#pragma once
// The interval test shared by the Options dialog and the timed-snapshot
// prompt, and the conversions their callers apply to an accepted text.
#include <QString>
#include <cstdint>

namespace framelift {

// True when text is exactly the canonical decimal form of a number from 1000
// to 60000: "." as separator, no sign, blanks, leading zeros, thousands
// separators or exponent, fraction digits only when there is a fraction and
// without trailing zeros, at most 15 significant digits.
bool IsValidInterval(const QString& text);

// The number read from the start of text ("." as separator whatever the
// locale, optional sign and exponent); 0 when the text does not begin with one.
double LeadingNumber(const QString& text);

// Nearest whole number, halves to the even neighbour, clamped to the 32-bit
// range; NaN gives 0.
std::int32_t RoundHalfEven(double value);

} // namespace framelift
