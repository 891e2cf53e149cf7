#pragma once

// The local wall-clock time as a fraction of a day: 0 is midnight, 0.5 noon, always below 1.
// Reading the system's clock is the front end's part: each installs its system's local time
// (windows/qt/LocalClock, windows/win32/platform) before its window shows.

using TTimeOfDaySource = double (*)();

// The time of day from the installed source; one must have been installed.
double TimeOfDay();

// (h * 3,600,000 + m * 60,000 + s * 1,000 + ms) / 86,400,000.
double TimeOfDayAt(int hours, int minutes, int seconds, int milliseconds) noexcept;

// Installs the source of TimeOfDay: the front end's clock, or a test's; nullptr takes it away.
void SetTimeOfDaySource(TTimeOfDaySource source) noexcept;
