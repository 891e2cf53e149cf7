#include "DecimalDigits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

void DropTrailingZeros(std::string& digits) {
    const auto last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 0 : last + 1);
}

// The value is m x 2^e with m below 2^53, 16 digits at most, and each power of two adds at most
// one digit (m x 2^-k = m x 5^k / 10^k): 17 + |e| digits hold the exact expansion, so asked for
// that many, to_chars rounds nothing away.
int ExactDigitBound(double value) {
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    const int exponent = binaryExponent - std::numeric_limits<double>::digits;
    return 17 + (exponent < 0 ? -exponent : exponent);
}

} // namespace

TDecimalDigits ExactDecimalDigits(double value) {
    TDecimalDigits result;
    if (value == 0.0) {
        return result;
    }
    // "d.ddd...e-xx": the bound reaches about 1,150 digits for the smallest subnormal, so the
    // buffer always holds the whole text.
    std::array<char, 1200> text;
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::scientific, ExactDigitBound(value))
                          .ptr;
    const std::string_view written(text.data(), static_cast<std::size_t>(end - text.data()));
    const std::size_t e = written.find('e');
    result.Digits.reserve(e);
    for (char c : written.substr(0, e)) {
        if (c != '.') {
            result.Digits += c;
        }
    }
    // d.ddd x 10^x is 0.dddd x 10^(x+1).
    const std::string_view exponent = written.substr(e + 1);
    const std::size_t sign = exponent.front() == '+' ? 1 : 0;
    std::from_chars(exponent.data() + sign, exponent.data() + exponent.size(), result.Exponent);
    ++result.Exponent;
    DropTrailingZeros(result.Digits);
    return result;
}

TDecimalDigits RoundToSignificant(TDecimalDigits decimal, int count) {
    std::string& digits = decimal.Digits;
    if (digits.size() <= static_cast<std::size_t>(count)) {
        return decimal;
    }
    const bool roundUp = digits[static_cast<std::size_t>(count)] >= '5';
    digits.resize(static_cast<std::size_t>(count));
    if (roundUp) {
        int i = count - 1;
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) {
            digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            // 99...9 rounded up: one more digit before the point.
            digits.insert(digits.begin(), '1');
            ++decimal.Exponent;
        }
    }
    DropTrailingZeros(digits);
    return decimal;
}
