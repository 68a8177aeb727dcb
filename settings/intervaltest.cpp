#include "settings/intervaltest.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace framelift {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The canonical rendering: 15 significant digits, trailing zeros of the
// fraction dropped. Values of the accepted range never take an exponent here.
std::string canonical(double v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

} // namespace

double LeadingNumber(const QString& text)
{
    // Only ASCII can belong to a number; stop at the first other character.
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            break;
        s.push_back(static_cast<char>(c.unicode()));
    }

    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    // An exponent counts only when digits follow it ("12e" reads as 12).
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }

    std::string number = s.substr(start, i - start);
    // A bare fraction such as ".5" gets its leading zero so every standard
    // library reads it the same way.
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double v = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), v,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large is infinite, too small is zero: from_chars gives neither.
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string::npos && number.find('-', e) != std::string::npos;
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -v : v;
}

bool IsValidInterval(const QString& text)
{
    const double v = LeadingNumber(text);
    if (!(v >= 1000.0 && v <= 60000.0))
        return false;
    return text == QString::fromStdString(canonical(v));
}

std::int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (value <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int32_t>::max();
    const double down = std::floor(value);
    const double diff = value - down;
    double r = down;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0))
        r = down + 1.0;
    return static_cast<std::int32_t>(r);
}

} // namespace framelift
