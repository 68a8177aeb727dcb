/*
 * Checks the interval rules used by both dialogs. IsValidInterval decides whether a typed text is
 * acceptable, LeadingNumber reads the number at the start of a text, and RoundHalfEven turns it
 * into the whole milliseconds that are stored. The table shows that only the plain decimal form of
 * a value from 1000 to 60000 passes, with no signs, blanks, exponents or redundant zeros, and at
 * most 15 significant digits. Further tests show that the reading ignores the process locale. A
 * final test runs the conversion in the same order as the callers: read, then round.
 */
#include "settings/intervaltest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <limits>

using namespace framelift;

namespace {

// One table row: the text and whether IsValidInterval must accept it.
struct IntervalCase {
    const char* text;
    bool valid;
};

class IntervalTable : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalTable, AcceptsOnlyCanonicalDecimalsInRange)
{
    const IntervalCase c = GetParam();
    EXPECT_EQ(IsValidInterval(QString::fromUtf8(c.text)), c.valid) << '"' << c.text << '"';
}

// Both the 15-digit limit and the redundant-zero cases show that a text must equal the number
// written back in its shortest form. "1000.0", "2500.50" and "1000." all fail for that reason.
INSTANTIATE_TEST_SUITE_P(Texts, IntervalTable, ::testing::Values(
    IntervalCase{"1000", true},
    IntervalCase{"60000", true},
    IntervalCase{"5000", true},
    IntervalCase{"2500.5", true},
    IntervalCase{"2501.5", true},
    IntervalCase{"1000.25", true},
    IntervalCase{"59999.999", true},
    IntervalCase{"1000.00000000001", true},     // 15 significant digits
    IntervalCase{"1000.000000000001", false},   // 16 digits render as 1000
    IntervalCase{"12345.6789012346", true},
    IntervalCase{"12345.67890123456", false},   // renders as 12345.6789012346
    IntervalCase{"999", false},
    IntervalCase{"999.999", false},
    IntervalCase{"60001", false},
    IntervalCase{"60000.5", false},
    IntervalCase{"01000", false},
    IntervalCase{" 1000", false},
    IntervalCase{"1000 ", false},
    IntervalCase{"10 00", false},
    IntervalCase{"+1000", false},
    IntervalCase{"-1000", false},
    IntervalCase{"1,000", false},
    IntervalCase{"1000,5", false},
    IntervalCase{"1e3", false},
    IntervalCase{"1E4", false},
    IntervalCase{"1000.0", false},
    IntervalCase{"2500.50", false},
    IntervalCase{"1000.", false},
    IntervalCase{".5", false},
    IntervalCase{"", false},
    IntervalCase{"abc", false},
    IntervalCase{"1000abc", false},
    IntervalCase{"0x3E8", false},
    IntervalCase{"inf", false},
    IntervalCase{"nan", false},
    IntervalCase{"\xef\xbc\x91\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90", false})); // full-width digits

// LeadingNumber reads an optional sign, digits, a fraction and an exponent, then stops at the
// first other character. So "1,000" gives 1, and "12e" gives 12 because the incomplete exponent is
// ignored. Text with no number gives 0, overflow gives infinity, and underflow gives 0.
TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    EXPECT_DOUBLE_EQ(LeadingNumber("2500.5"), 2500.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("1000abc"), 1000.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("1,000"), 1.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("1e3"), 1000.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("12e"), 12.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("-7.5"), -7.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("+3"), 3.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(".5"), 0.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("1"), 1.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(""), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("."), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("-"), 0.0);
    EXPECT_TRUE(std::isinf(LeadingNumber("1e999")));
    EXPECT_DOUBLE_EQ(LeadingNumber("1e-999"), 0.0);
}

TEST(LeadingNumber, IgnoresTheLocaleDecimalComma)
{
    // Qt sets the process locale from the environment; a German one must not
    // turn "2500.5" into 2500 or accept "2500,5".
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // The test is skipped where the German locale is not installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale on this machine";
    EXPECT_DOUBLE_EQ(LeadingNumber("2500.5"), 2500.5);
    EXPECT_TRUE(IsValidInterval("2500.5"));
    EXPECT_FALSE(IsValidInterval("2500,5"));
    // The saved locale is restored so later tests read numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // Ties go to the even neighbour: 2500.5 gives 2500 and -2.5 gives -2. Values beyond the 32-bit
    // range saturate at its limits, and NaN gives 0.
    const struct { double in; std::int32_t out; } cases[] = {
        {2500.5, 2500}, {2501.5, 2502}, {2500.4, 2500}, {2500.6, 2501},
        {1000.0, 1000}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(RoundHalfEven, AcceptedTextsConvertAsTheCallerStoresThem)
{
    // The same pair of calls the Options dialog uses, so "2501.5" would be stored as 2502.
    EXPECT_EQ(RoundHalfEven(LeadingNumber("2500.5")), 2500);
    EXPECT_EQ(RoundHalfEven(LeadingNumber("2501.5")), 2502);
    EXPECT_EQ(RoundHalfEven(LeadingNumber("60000")), 60000);
}

} // namespace
