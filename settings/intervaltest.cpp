/*
 * Validates the interval text by reading its leading number, checking the 1000 to 60000 range,
 * then requiring the text to equal that number's canonical rendering; RoundHalfEven turns an
 * accepted value into whole milliseconds.
 */
#include "settings/intervaltest.h"

#include "system/decimalnumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace framelift {

namespace {

// The canonical rendering: 15 significant digits, trailing zeros of the
// fraction dropped. Values of the accepted range never take an exponent here.
std::string canonical(double v)
{
    char buf[64];
    // General format at precision 15 drops trailing fraction zeros, so 1500.50 renders as "1500.5"
    // and the text "1500.50" is rejected.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

} // namespace

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    return ScanDecimal(QStringView(text).sliced(i)).value;
}

bool IsValidInterval(const QString& text)
{
    const double v = LeadingNumber(text);
    if (!(v >= 1000.0 && v <= 60000.0))
        return false;
    // Blanks skipped by LeadingNumber still fail here, since " 1500" differs from "1500".
    return text == QString::fromStdString(canonical(v));
}

std::int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamping before the cast keeps the conversion inside the int32 range.
    if (value <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int32_t>::max();
    const double down = std::floor(value);
    const double diff = value - down;
    double r = down;
    // 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0))
        r = down + 1.0;
    return static_cast<std::int32_t>(r);
}

} // namespace framelift
