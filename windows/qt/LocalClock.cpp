#include "LocalClock.h"

#include "Clock.h"

#include <QTime>

double LocalTimeOfDay() {
    // A QTime has no 60th second, so a leap second never reads as a whole day.
    const QTime now = QTime::currentTime();
    return TimeOfDayAt(now.hour(), now.minute(), now.second(), now.msec());
}

void UseLocalTimeOfDay() noexcept {
    SetTimeOfDaySource(LocalTimeOfDay);
}
