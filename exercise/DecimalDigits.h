#pragma once

// Exact decimal expansion of a binary floating-point value, for texts that must show the digits
// the value really holds rather than what a shortest round-trip printer would choose.

#include <string>

struct TDecimalDigits {
    // Significant digits without leading or trailing zeros; empty for zero.
    std::string Digits;
    // The value is 0.Digits x 10^Exponent: the number of digits before the point for values of 1
    // and more, 0 from 0.1 up to 1, -1 from 0.01 up to 0.1, and so on.
    int Exponent = 0;
};

// Every digit of a finite value >= 0, exactly.
TDecimalDigits ExactDecimalDigits(double value);

// Rounded to at most `count` (1 or more) significant digits, a next digit of 5 or more rounding
// up; trailing zeros dropped.
TDecimalDigits RoundToSignificant(TDecimalDigits decimal, int count);
