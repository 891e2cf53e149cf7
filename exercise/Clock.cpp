/*
 * Keeps the clock as one atomic function pointer, so SetTimeOfDaySource has to run before the
 * first TimeOfDay.
 */
#include "Clock.h"

#include <atomic>

namespace {

constexpr double MillisecondsPerDay = 86'400'000.0;

std::atomic<TTimeOfDaySource> Source{nullptr};

} // namespace

// Summed in whole milliseconds, so only the division rounds: 12:00:00.000 gives 43,200,000 /
// 86,400,000 = 0.5.
double TimeOfDayAt(int hours, int minutes, int seconds, int milliseconds) noexcept {
    const long long ms =
        hours * 3'600'000LL + minutes * 60'000LL + seconds * 1'000LL + milliseconds;
    return static_cast<double>(ms) / MillisecondsPerDay;
}

double TimeOfDay() {
    return Source.load()();
}

void SetTimeOfDaySource(TTimeOfDaySource source) noexcept {
    Source.store(source);
}
