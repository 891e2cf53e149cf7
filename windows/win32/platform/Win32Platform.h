#pragma once

// The Windows services the exercise reads through its seams: the local time of day and the
// user's decimal and time separators.

#include <string>
#include <windows.h>

// The local wall clock from GetLocalTime, as a fraction of the day.
double LocalTimeOfDay() noexcept;

// Makes TimeOfDay read GetLocalTime; the window calls it once at start.
void UseLocalTimeOfDay() noexcept;

// Reads LOCALE_SDECIMAL and LOCALE_STIME of the user's locale with GetLocaleInfo and hands them
// to SetRegionalSeparators, which falls back to "." and ":" for anything but one character.
// The window calls it at start and on each WM_SETTINGCHANGE that IsRegionalSettingChange accepts.
void ReadRegionalSeparators();

// WM_SETTINGCHANGE's lParam names the changed section: "intl" for the regional settings. A
// change with no name may be any, so it counts too.
bool IsRegionalSettingChange(LPARAM lParam) noexcept;

// One locale value of the user as UTF-8; empty when Windows has none.
std::string UserLocaleText(LCTYPE type);
