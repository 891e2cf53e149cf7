#include "Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

constexpr double MillisecondsPerDay = 86'400'000.0;

std::atomic<TTimeOfDaySource> Source{nullptr};

} // namespace

double TimeOfDayAt(int hours, int minutes, int seconds, int milliseconds) noexcept {
    const long long ms =
        hours * 3'600'000LL + minutes * 60'000LL + seconds * 1'000LL + milliseconds;
    return static_cast<double>(ms) / MillisecondsPerDay;
}

double WallClockTimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // to_time_t may round to the nearest second; take the milliseconds from the same second.
    const auto wholeSecond = system_clock::from_time_t(seconds);
    auto ms = duration_cast<milliseconds>(now - wholeSecond).count();
    std::time_t second = seconds;
    if (ms < 0) {
        ms += 1000;
        --second;
    }
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &second);
#else
    localtime_r(&second, &local);
#endif
    // A leap second (tm_sec 60) still reads as the last second of the day, never as 1.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    return TimeOfDayAt(local.tm_hour, local.tm_min, sec, static_cast<int>(ms));
}

double TimeOfDay() {
    if (TTimeOfDaySource source = Source.load()) {
        return source();
    }
    return WallClockTimeOfDay();
}

void SetTimeOfDaySource(TTimeOfDaySource source) noexcept {
    Source.store(source);
}
