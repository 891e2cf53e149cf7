// Any single in the range a rate can take, with either separator: the program's rate text must
// equal the reference's.

#include "ExerciseResult.h"
#include "ReferenceFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    std::uint32_t bits;
    std::memcpy(&bits, data, sizeof bits);
    float rate;
    std::memcpy(&rate, &bits, sizeof rate);
    const std::string separator = (data[4] & 1) ? "," : ".";
    const auto expected = ReferenceRateText(rate, separator);
    if (!expected) {
        return 0; // outside what the reference expands
    }
    if (FormatRate(rate, separator) != *expected) {
        std::abort();
    }
    return 0;
}
