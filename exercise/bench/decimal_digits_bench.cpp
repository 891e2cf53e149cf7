// The rate's 15 significant digits two ways, both rounded half up by RoundToSignificant: the
// program's exact expansion through std::to_chars, and the big number in base 10^9 that it
// replaced. Checks first that both agree on every realistic rate, then times them.

#include "DecimalDigits.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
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

TDecimalDigits BigNumberDecimalDigits(double value) {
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
    const auto last = result.Digits.find_last_not_of('0');
    result.Digits.erase(last == std::string::npos ? 0 : last + 1);
    return result;
}

// Every rate an exercise can show: keys up to ten lines over, in every whole second of the hour.
std::vector<float> RealisticRates() {
    std::vector<float> rates;
    for (int keys = 0; keys <= 600; ++keys) {
        for (int seconds = 1; seconds <= 3599; ++seconds) {
            rates.push_back(static_cast<float>(static_cast<double>(keys) / seconds));
        }
    }
    return rates;
}

const std::vector<float>& Rates() {
    static const std::vector<float> rates = RealisticRates();
    return rates;
}

void Agree() {
    long long differ = 0;
    for (float rate : Rates()) {
        const TDecimalDigits ours = RoundToSignificant(ExactDecimalDigits(rate), 15);
        const TDecimalDigits big = RoundToSignificant(BigNumberDecimalDigits(rate), 15);
        if (ours.Digits != big.Digits || ours.Exponent != big.Exponent) {
            if (++differ <= 5) {
                std::printf("differ at %.9g: %s e%d against %s e%d\n", static_cast<double>(rate),
                            ours.Digits.c_str(), ours.Exponent, big.Digits.c_str(), big.Exponent);
            }
        }
    }
    std::printf("%zu realistic rates compared, %lld differ\n", Rates().size(), differ);
}

template <TDecimalDigits (*Expand)(double)> void Fifteen(benchmark::State& state) {
    const std::vector<float>& rates = Rates();
    std::size_t i = 0;
    for (auto _ : state) {
        const float rate = rates[i];
        i = (i + 7919) % rates.size();
        benchmark::DoNotOptimize(RoundToSignificant(Expand(rate), 15));
    }
}

BENCHMARK(Fifteen<ExactDecimalDigits>)->Name("std::to_chars (the program)");
BENCHMARK(Fifteen<BigNumberDecimalDigits>)->Name("big number in base 10^9");

} // namespace

int main(int argc, char** argv) {
    Agree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
