#include "Win32Platform.h"

#include "Clock.h"
#include "RegionalSettings.h"

#include <array>

double LocalTimeOfDay() noexcept {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Windows reports a 60th second only to a program that asks for it; this one does not.
    return TimeOfDayAt(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

void UseLocalTimeOfDay() noexcept {
    SetTimeOfDaySource(LocalTimeOfDay);
}

std::string UserLocaleText(LCTYPE type) {
    // Windows allows at most four characters (with the terminator) for these separators.
    std::array<wchar_t, 80> wide{};
    const int length =
        GetLocaleInfoW(LOCALE_USER_DEFAULT, type, wide.data(), static_cast<int>(wide.size()));
    if (length <= 1) {
        return {};
    }
    const int count = length - 1; // without the terminator
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), count, text.data(), bytes, nullptr, nullptr);
    return text;
}

void ReadRegionalSeparators() {
    SetRegionalSeparators(UserLocaleText(LOCALE_SDECIMAL), UserLocaleText(LOCALE_STIME));
}

bool IsRegionalSettingChange(LPARAM lParam) noexcept {
    if (lParam == 0) {
        return true;
    }
    const auto* section = reinterpret_cast<const wchar_t*>(lParam);
    return CompareStringOrdinal(section, -1, L"intl", -1, TRUE) == CSTR_EQUAL;
}
