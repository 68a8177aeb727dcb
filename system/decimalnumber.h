#pragma once
// The one reader of decimal numbers typed by people or kept in the program's
// text files: an optional sign, digits with an optional fraction (".5" and
// "5." count), and an exponent when digits follow the "e". The separator is
// always ".", whatever the user's locale.
#include <QStringView>

namespace framelift {

struct DecimalNumber {
    qsizetype length = 0; // characters taken from the start of the text; 0 when none form a number
    double value = 0;     // too large is infinite, too small is 0
};

// The number at the very start of text (no blanks skipped).
DecimalNumber ScanDecimal(QStringView text);

} // namespace framelift
