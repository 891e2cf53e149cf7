/*
 * Builds the expected rate and elapsed texts with integer arithmetic, so no floating-point
 * printing takes part. ExpandFixedPoint turns a rate into its exact decimal digits;
 * ReferenceRateText rounds them to 15 significant ones, strips the outer zeros and cuts the text
 * to four characters. The elapsed text comes from the difference of two millisecond totals. No
 * state is kept between calls.
 */
#include "ReferenceFormat.h"

#include <cmath>
#include <cstring>

namespace {

// All decimal digits of m * 2^e as "integer part" and "fraction part", exactly.
bool ExpandFixedPoint(float value, std::string& whole, std::string& fraction) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t mantissa = bits & 0x7FFFFF;
    int exponent;
    if (biased == 0) {
        exponent = -149; // subnormal
    } else {
        mantissa |= 0x800000;
        exponent = biased - 150;
    }
    // The mantissa is below 2^24, so a left shift of at most 38 stays under 2^62, and a right
    // shift of at most 40 leaves 64 bits ample room for the multiplication by ten.
    if (exponent > 38 || exponent < -40) {
        return false;
    }
    std::uint64_t integer;
    std::uint64_t numerator = 0; // fraction = numerator / 2^shift
    int shift = 0;
    if (exponent >= 0) {
        integer = mantissa << exponent;
    } else {
        shift = -exponent;
        integer = mantissa >> shift;
        numerator = mantissa & ((std::uint64_t{1} << shift) - 1);
    }
    whole = std::to_string(integer);
    fraction.clear();
    // Each turn lifts one decimal digit above the shift. For 1.5 the numerator is 4194304 and the
    // shift 23: ten times it, shifted, gives 5 and leaves 0. Every factor of ten clears one more
    // low bit, so the loop ends after at most shift turns.
    while (numerator != 0) {
        numerator *= 10;
        fraction += static_cast<char>('0' + (numerator >> shift));
        numerator &= (std::uint64_t{1} << shift) - 1;
    }
    return true;
}

} // namespace

std::optional<std::string> ReferenceRateText(float rate, const std::string& separator) {
    // The negated comparison turns NaN away as well.
    if (!(rate >= 0.0f) || std::isinf(rate)) {
        return std::nullopt;
    }
    if (rate == 0.0f) {
        return std::string{"0"};
    }
    std::string whole, fraction;
    if (!ExpandFixedPoint(rate, whole, fraction)) {
        return std::nullopt;
    }
    // Keep 15 significant digits, counted from the first non-zero one, rounding half up.
    std::string all = whole + fraction; // the point sits after whole.size() digits
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        return std::string{"0"};
    }
    const std::size_t keep = first + 15;
    if (all.size() > keep) {
        const bool up = all[keep] >= '5';
        all.resize(keep);
        // A 9 becomes 0 and carries left. Below 1 the carry can end in the leading "0" of whole;
        // only when every kept digit is 9 does a new front digit appear.
        for (std::size_t i = keep; up && i-- > 0;) {
            if (all[i] == '9') {
                all[i] = '0';
                if (i == 0) {
                    all.insert(all.begin(), '1');
                    whole.insert(whole.begin(), '0'); // the point moves one place right
                }
            } else {
                ++all[i];
                break;
            }
        }
    }
    if (all.size() < whole.size()) {
        all.append(whole.size() - all.size(), '0'); // integer digits rounded away become zeros
    }
    std::string integerPart = all.substr(0, whole.size());
    std::string fractionPart = all.size() > whole.size() ? all.substr(whole.size()) : "";
    // An integer part of zeros alone gives npos, which min turns into erasing it all; the "0" is
    // put back below.
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size()));
    while (!fractionPart.empty() && fractionPart.back() == '0') {
        fractionPart.pop_back();
    }
    std::string text = integerPart.empty() ? "0" : integerPart;
    if (!fractionPart.empty()) {
        text += separator + fractionPart;
    }
    // Four characters, the separator counting as one however many bytes it takes.
    std::string cut;
    // The cut truncates after the rounding above: 1.798 gives "1.79", and 123.4 gives "123." with
    // its separator left at the end.
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && ++characters > 4) {
            break;
        }
        cut += text[i];
    }
    return cut;
}

std::int64_t TClockReading::TotalMilliseconds() const {
    return ((Hours * 60LL + Minutes) * 60 + Seconds) * 1000 + Milliseconds;
}

std::string ReferenceElapsedText(TClockReading start, TClockReading finish,
                                 const std::string& separator) {
    // From 23:59:30.000 to 00:00:45.000 the difference is -86325000; adding a day gives 75000,
    // hence "01:15". A finish one millisecond before the start counts as almost a full day and
    // gives "59:59".
    std::int64_t span = finish.TotalMilliseconds() - start.TotalMilliseconds();
    if (span < 0) {
        span += 24LL * 3600 * 1000;
    }
    const std::int64_t secondsInHour = span / 1000 % 3600;
    const auto twoDigits = [](std::int64_t value) {
        return std::string{static_cast<char>('0' + value / 10),
                           static_cast<char>('0' + value % 10)};
    };
    return twoDigits(secondsInHour / 60) + separator + twoDigits(secondsInHour % 60);
}
