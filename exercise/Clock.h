#pragma once

// The local wall-clock time as a fraction of a day: 0 is midnight, 0.5 noon, always below 1.

using TTimeOfDaySource = double (*)();

// The time of day from the current source (the wall clock unless a test chose another).
double TimeOfDay();

// The local wall clock, to the millisecond.
double WallClockTimeOfDay();

// (h * 3,600,000 + m * 60,000 + s * 1,000 + ms) / 86,400,000.
double TimeOfDayAt(int hours, int minutes, int seconds, int milliseconds) noexcept;

// Replaces the source of TimeOfDay; nullptr goes back to the wall clock.
void SetTimeOfDaySource(TTimeOfDaySource source) noexcept;
