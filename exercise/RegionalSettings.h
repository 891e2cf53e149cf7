#pragma once

// The user's decimal and time separators, one character each. The window reads them from the
// system at start and whenever the system announces a change, and hands them over here.

#include <string>
#include <string_view>

struct TRegionalSeparators {
    std::string Decimal = ".";
    std::string Time = ":";
};

const TRegionalSeparators& RegionalSeparators() noexcept;

// Each separator that is not exactly one character (none, or several) falls back to "." or ":".
void SetRegionalSeparators(std::string_view decimal, std::string_view time);
