#pragma once

// The local wall clock as Qt reads it from the system (its time zone and daylight saving), for
// TimeOfDay.

// The local time now as a fraction of the day, to the millisecond.
double LocalTimeOfDay();

// Makes TimeOfDay read LocalTimeOfDay; main calls it once at start.
void UseLocalTimeOfDay() noexcept;
