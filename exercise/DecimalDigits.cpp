#include "DecimalDigits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// An unsigned integer in base 10^9 limbs, least significant first: just enough arithmetic to
// expand m x 2^e exactly.
class TBigDecimal {
public:
    explicit TBigDecimal(std::uint64_t value) {
        do {
            Limbs.push_back(static_cast<std::uint32_t>(value % Base));
            value /= Base;
        } while (value != 0);
    }

    void MultiplyBy(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : Limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % Base);
            carry = product / Base;
        }
        while (carry != 0) {
            Limbs.push_back(static_cast<std::uint32_t>(carry % Base));
            carry /= Base;
        }
    }

    // Multiplies by base^exponent in steps that keep every product within 64 bits.
    void MultiplyByPower(std::uint32_t base, int exponent, std::uint32_t step, int stepExponent) {
        for (; exponent >= stepExponent; exponent -= stepExponent) {
            MultiplyBy(step);
        }
        for (; exponent > 0; --exponent) {
            MultiplyBy(base);
        }
    }

    std::string ToString() const {
        std::string text = std::to_string(Limbs.back());
        for (auto limb = Limbs.rbegin() + 1; limb != Limbs.rend(); ++limb) {
            char part[10];
            std::snprintf(part, sizeof part, "%09u", static_cast<unsigned>(*limb));
            text += part;
        }
        return text;
    }

private:
    static constexpr std::uint64_t Base = 1'000'000'000;
    std::vector<std::uint32_t> Limbs;
};

void DropTrailingZeros(std::string& digits) {
    const auto last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 0 : last + 1);
}

} // namespace

TDecimalDigits ExactDecimalDigits(double value) {
    TDecimalDigits result;
    if (!(value > 0.0) || !std::isfinite(value)) {
        return result;
    }
    int binaryExponent = 0;
    const double fraction = std::frexp(value, &binaryExponent); // value = fraction x 2^exp
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++binaryExponent;
    }
    TBigDecimal number(mantissa);
    int decimalShift = 0;
    if (binaryExponent >= 0) {
        number.MultiplyByPower(2, binaryExponent, 1u << 28, 28);
    } else {
        // m x 2^-k = m x 5^k / 10^k
        number.MultiplyByPower(5, -binaryExponent, 244'140'625u, 12);
        decimalShift = -binaryExponent;
    }
    result.Digits = number.ToString();
    result.Exponent = static_cast<int>(result.Digits.size()) - decimalShift;
    DropTrailingZeros(result.Digits);
    return result;
}

TDecimalDigits RoundToSignificant(TDecimalDigits decimal, int count) {
    std::string& digits = decimal.Digits;
    if (count < 1 || digits.size() <= static_cast<std::size_t>(count)) {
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
