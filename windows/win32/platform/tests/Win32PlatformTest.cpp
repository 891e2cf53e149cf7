// The clock and regional settings read from Windows, under Wine. CTest runs this program in a
// time zone far from UTC and once per locale, and says through TECLANDIA_EXPECTED_SEPARATORS
// which decimal and time separator (two UTF-8 characters, in that order) the locale has.

#include "Clock.h"
#include "RegionalSettings.h"
#include "Win32Platform.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

double GetLocalTimeOfDay() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDayAt(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

// Calls read() between two readings of GetLocalTime, retrying across midnight.
template <typename TRead>
void ExpectBetweenLocalTimes(TRead read) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double before = GetLocalTimeOfDay();
        const double value = read();
        const double after = GetLocalTimeOfDay();
        if (after < before) {
            continue; // midnight passed
        }
        EXPECT_GE(value, before);
        EXPECT_LE(value, after);
        return;
    }
    FAIL() << "midnight three times in a row";
}

} // namespace

TEST(Win32Clock, TimeOfDayIsTheLocalTimeNotUtc) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_NE(zone.Bias, 0) << "run this in a time zone away from UTC (CTest sets TZ)";

    ExpectBetweenLocalTimes(LocalTimeOfDay);
    UseLocalTimeOfDay();
    ExpectBetweenLocalTimes(TimeOfDay);
    SetTimeOfDaySource(nullptr);
}

TEST(Win32RegionalSettings, SeparatorsOfTheUserLocale) {
    const char* expected = std::getenv("TECLANDIA_EXPECTED_SEPARATORS");
    if (expected == nullptr) {
        GTEST_SKIP() << "CTest names the locale's separators";
    }
    SetRegionalSeparators("x", "y");
    ReadRegionalSeparators();
    EXPECT_EQ(RegionalSeparators().Decimal + RegionalSeparators().Time, expected);
}

// The user's own choices in the regional settings override the locale's. They are set the way
// the control panel sets them (SetLocaleInfo) and taken out of the registry again afterwards, so
// the shared test prefix keeps the locale's own values.
class Win32RegionalOverrideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, &Key),
                  ERROR_SUCCESS);
        Decimal = Read(L"sDecimal");
        Time = Read(L"sTime");
    }
    void TearDown() override {
        Restore(L"sDecimal", Decimal);
        Restore(L"sTime", Time);
        RegCloseKey(Key);
        SetRegionalSeparators(".", ":");
    }

private:
    std::optional<std::wstring> Read(const wchar_t* name) {
        wchar_t value[80]{};
        DWORD size = sizeof value - sizeof(wchar_t);
        if (RegQueryValueExW(Key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(value);
    }
    void Restore(const wchar_t* name, const std::optional<std::wstring>& value) {
        if (value) {
            RegSetValueExW(Key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                           static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(Key, name);
        }
    }

    HKEY Key = nullptr;
    std::optional<std::wstring> Decimal;
    std::optional<std::wstring> Time;
};

TEST_F(Win32RegionalOverrideTest, UserValuesAreReadAgainAndCheckedAsOneCharacter) {
    struct TCase {
        const wchar_t* Decimal;
        const wchar_t* Time;
        const char* Expected;
    };
    const TCase cases[] = {
        {L",", L".", ",."},
        {L"\u066B", L"\u2236", "\xD9\xAB\xE2\x88\xB6"}, // one non-ASCII character each, as UTF-8
        {L",,", L"::", ".:"},              // several characters fall back
        {L";", L"h:", ";:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, c.Decimal));
        ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, c.Time));
        ReadRegionalSeparators();
        EXPECT_EQ(RegionalSeparators().Decimal + RegionalSeparators().Time, c.Expected);
    }
}

TEST(Win32RegionalSettings, OnlyRegionalOrUnnamedSettingChangesCount) {
    struct TCase {
        const wchar_t* Section;
        bool Counts;
    };
    const TCase cases[] = {
        {nullptr, true},   {L"intl", true},           {L"Intl", true},
        {L"", false},      {L"Environment", false},   {L"intl2", false},
        {L"int", false},   {L"Policy", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Section ? c.Section : L"(none)");
        EXPECT_EQ(IsRegionalSettingChange(reinterpret_cast<LPARAM>(c.Section)), c.Counts);
    }
}
