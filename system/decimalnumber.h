#pragma once
// The one reader of decimal numbers typed by people or kept in the program's
// text files: an optional sign, digits with an optional fraction (".5" and
// "5." count), and an exponent when digits follow the "e". The separator is
// always ".", whatever the user's locale.
#include <QStringView>

#include <optional>

namespace framelift {

struct DecimalNumber {
    qsizetype length = 0; // characters taken from the start of the text; 0 when none form a number
    double value = 0;     // too large is infinite, too small is 0
};

// The number at the very start of text (no blanks skipped).
DecimalNumber ScanDecimal(QStringView text);

// A whole number written as digits alone (no sign, no blanks, no fraction),
// such as a title or a frame number; nothing when text is anything else or
// passes 18 digits.
std::optional<qint64> WholeNumber(QStringView text);

} // namespace framelift
