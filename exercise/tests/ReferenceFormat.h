#pragma once

// Second, independent ways to the rate and elapsed texts, for cross-checking the program's own:
// the rate digits come from fixed-point integer arithmetic on the single's bits, the elapsed
// time from whole milliseconds of two clock readings.

#include <cstdint>
#include <optional>
#include <string>

// The rate text, or nothing when the value lies outside what the reference can expand
// (above 0 but below about 2^-17, 2^62 and above, negative, not finite).
std::optional<std::string> ReferenceRateText(float rate, const std::string& separator);

struct TClockReading {
    int Hours, Minutes, Seconds, Milliseconds;
    std::int64_t TotalMilliseconds() const;
};

// "mm:ss" of the time from start to finish, forward across midnight, whole hours dropped.
std::string ReferenceElapsedText(TClockReading start, TClockReading finish,
                                 const std::string& separator);
