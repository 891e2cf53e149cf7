// The program's clock in a time zone hours away from UTC. CTest sets the zone (TZ) and says how
// far from UTC it lies; the expected time is worked out from the UTC clock and that offset, not
// through the C library or Qt that the clock itself goes through. A clock that read UTC, or took
// the offset the wrong way round, fails.

#include "Clock.h"
#include "LocalClock.h"

#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

constexpr long long MillisecondsPerDay = 86'400'000;
// The UTC reading here cuts the clock to whole milliseconds; Qt 6.8's local clock may round to the
// nearest one instead, so a read may lie up to one millisecond past the later UTC reading.
constexpr long long RoundingMilliseconds = 1;

// Milliseconds since midnight in the zone offsetMinutes east of UTC, by the UTC clock.
long long ExpectedMilliseconds(int offsetMinutes) {
    using namespace std::chrono;
    const long long utc =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long local = utc + offsetMinutes * 60'000LL;
    return (local % MillisecondsPerDay + MillisecondsPerDay) % MillisecondsPerDay;
}

double ReadLocalTimeOfDay() {
    return LocalTimeOfDay();
}

// What the program's exercise reads once main has installed the clock.
double ReadInstalledTimeOfDay() {
    UseLocalTimeOfDay();
    const double now = TimeOfDay();
    SetTimeOfDaySource(nullptr);
    return now;
}

} // namespace

using TRead = double (*)();
Q_DECLARE_METATYPE(TRead)

class TLocalClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsTheLocalTimeNotUtc_data();
    void readsTheLocalTimeNotUtc();

private:
    int OffsetMinutes = 0;
};

void TLocalClockTest::initTestCase() {
    const char* offset = std::getenv("TECLANDIA_UTC_OFFSET_MINUTES");
    QVERIFY2(offset && std::getenv("TZ"), "CTest sets TZ and TECLANDIA_UTC_OFFSET_MINUTES");
    OffsetMinutes = std::atoi(offset);
    QVERIFY(OffsetMinutes != 0);
}

void TLocalClockTest::readsTheLocalTimeNotUtc_data() {
    QTest::addColumn<TRead>("read");
    QTest::newRow("LocalTimeOfDay") << &ReadLocalTimeOfDay;
    QTest::newRow("TimeOfDay after UseLocalTimeOfDay") << &ReadInstalledTimeOfDay;
}

void TLocalClockTest::readsTheLocalTimeNotUtc() {
    QFETCH(TRead, read);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long long before = ExpectedMilliseconds(OffsetMinutes);
        const double value = read();
        const long long after = ExpectedMilliseconds(OffsetMinutes);
        if (after < before) {
            continue; // midnight passed in the zone
        }
        QVERIFY(value >= 0.0 && value < 1.0);
        const long long readMs = std::llround(value * MillisecondsPerDay);
        QVERIFY2(before <= readMs && readMs <= after + RoundingMilliseconds,
                 qPrintable(QStringLiteral("read %1 ms into the day, expected %2 to %3")
                                .arg(readMs)
                                .arg(before)
                                .arg(after + RoundingMilliseconds)));
        return;
    }
    QFAIL("midnight three times in a row");
}

QTEST_APPLESS_MAIN(TLocalClockTest)
#include "LocalClockTest.moc"
