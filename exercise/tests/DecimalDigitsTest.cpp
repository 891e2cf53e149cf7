/*
 * Checks the exact expansion and the rounding, each result being digits plus an exponent that
 * places the point before the first digit. Fifteen runs both steps as FormatRate does and joins
 * the two parts into one comparable text.
 */
#include "DecimalDigits.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

std::string Fifteen(float value) {
    const TDecimalDigits d = RoundToSignificant(ExactDecimalDigits(value), 15);
    return d.Digits + "e" + std::to_string(d.Exponent);
}

} // namespace

TEST(DecimalDigits, ExpandsSinglesExactly) {
    // 0.9f holds 0.89999997615814208984375 exactly.
    const TDecimalDigits d = ExactDecimalDigits(0.9f);
    EXPECT_EQ(d.Digits, "89999997615814208984375");
    EXPECT_EQ(d.Exponent, 0);
    EXPECT_EQ(ExactDecimalDigits(134.5f).Digits, "1345");
    // 134.5 is 0.1345 x 10^3.
    EXPECT_EQ(ExactDecimalDigits(134.5f).Exponent, 3);
    EXPECT_EQ(ExactDecimalDigits(0.0).Digits, "");
    // The digit bound here is 17 + 48 = 65, ample for the 31 digits of 2^100.
    EXPECT_EQ(ExactDecimalDigits(std::ldexp(1.0, 100)).Digits, "1267650600228229401496703205376");
    EXPECT_EQ(ExactDecimalDigits(0.001953125).Exponent, -2); // 2^-9
}

TEST(DecimalDigits, RoundsToFifteenSignificantDigits) {
    struct TCase {
        float Value;
        const char* Rounded;
    };
    const TCase cases[] = {
        {270.0f / 97.0f, "278350520133972e1"}, // 2.78350520133972
        {0.9f, "899999976158142e0"},
        {2.1f, "209999990463257e1"},
        {0.3f, "300000011920929e0"},
        {150.0f / 61.0f, "24590163230896e1"}, // a trailing zero dropped
        {4.5f, "45e1"},
        {10.0f, "1e2"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Fifteen(c.Value), c.Rounded);
    }
}

TEST(DecimalDigits, AFifthDigitOfFiveRoundsUpAndCarries) {
    EXPECT_EQ(RoundToSignificant({"12345", 1}, 4).Digits, "1235");
    EXPECT_EQ(RoundToSignificant({"12344", 1}, 4).Digits, "1234");
    // 9999.5 becomes 10000: the cut leaves 9999, the carry turns each 9 into 0 and puts a 1 in
    // front, the exponent goes from 4 to 5, and the zeros are dropped.
    const TDecimalDigits carried = RoundToSignificant({"99995", 4}, 4);
    EXPECT_EQ(carried.Digits, "1");
    EXPECT_EQ(carried.Exponent, 5);
    // 2048 + 2^-12 = 2048.000244140625 has exactly 16 digits, the last a 5: it rounds up.
    EXPECT_EQ(Fifteen(2048.0f + std::ldexp(1.0f, -12)), "204800024414063e4");
}
