// Whole numbers written as digits alone: titles, frame numbers and the
// groups of a time, read by the one number reader.
#include "system/decimalnumber.h"

#include <QString>

#include <gtest/gtest.h>

using namespace framelift;

TEST(WholeNumber, TakesDigitsAloneAndNothingElse)
{
    const struct {
        const char16_t* text;
        std::optional<qint64> value;
    } cases[] = {
        {u"0", 0}, {u"7", 7}, {u"0042", 42}, {u"99", 99},
        {u"999999999999999999", 999999999999999999LL}, // 18 digits
        {u"1000000000000000000", std::nullopt},        // 19: past what it takes
        {u"", std::nullopt}, {u"+1", std::nullopt}, {u"-1", std::nullopt}, {u" 1", std::nullopt},
        {u"1 ", std::nullopt}, {u"1.0", std::nullopt}, {u"1e3", std::nullopt}, {u"one", std::nullopt},
        {u"\u0661", std::nullopt}, // an Arabic-Indic one is no digit here
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeNumber(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}
