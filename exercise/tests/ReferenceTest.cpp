// The rate and elapsed texts checked against the independent reference over every realistic
// exercise and a wide random sample, so a fault in the digit or clock arithmetic shows up even
// where no hand-written case looks.

#include "Clock.h"
#include "Errors.h"
#include "ExerciseResult.h"
#include "NullView.h"
#include "RecordingView.h"
#include "ReferenceFormat.h"
#include "RegionalSettings.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// Divides in double and narrows once to single, so the quotient is rounded to a float only at the
// end. Key counts up to INT32_MAX are exact in a double; seconds must not be 0.
float RateOf(std::int64_t keys, std::int64_t seconds) {
    return static_cast<float>(static_cast<double>(keys) / static_cast<double>(seconds));
}

} // namespace

// The smallest rate above 0 here is 1/3599, about 0.00028, and the largest is 300, so both lie
// well inside the reference's range and an empty expected text is a failure.
TEST(Reference, RateTextsAgreeOverEveryShortExercise) {
    for (const char* separator : {".", ","}) {
        for (std::int64_t keys = 0; keys <= 300; ++keys) {
            for (std::int64_t seconds = 1; seconds < 3600; ++seconds) {
                const float rate = RateOf(keys, seconds);
                const auto expected = ReferenceRateText(rate, separator);
                ASSERT_TRUE(expected);
                ASSERT_EQ(FormatRate(rate, separator), *expected) << keys << " / " << seconds;
            }
        }
    }
}

TEST(Reference, RateTextsAgreeOverRandomSinglesAndQuotients) {
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<std::int64_t> keys(0, INT32_MAX);
    std::uniform_int_distribution<std::int64_t> seconds(1, 3599);
    // Every single from about 2^-17 up to 2^31.
    std::uniform_int_distribution<std::uint32_t> bits(0x37000000, 0x4F000000);
    for (int i = 0; i < 200'000; ++i) {
        const float quotient = RateOf(keys(random), seconds(random));
        // Drawing the bit pattern rather than the value gives each of the 48 powers of two in the
        // range the same weight, small rates included. The lower bound is the smallest single the
        // reference accepts: exponent field 110 less 150 is -40.
        const std::uint32_t raw = bits(random);
        float single;
        std::memcpy(&single, &raw, sizeof single);
        for (float rate : {quotient, single}) {
            const auto expected = ReferenceRateText(rate, ".");
            ASSERT_TRUE(expected) << std::hexfloat << rate;
            ASSERT_EQ(FormatRate(rate, "."), *expected) << std::hexfloat << rate;
        }
    }
}

TEST(Reference, ElapsedTextsAgreeForAnyTwoClockReadings) {
    std::mt19937_64 random(15122026);
    std::uniform_int_distribution<int> hours(0, 23), sixty(0, 59), thousand(0, 999);
    const TClockReading edges[] = {{0, 0, 0, 0},    {23, 59, 59, 999}, {12, 0, 0, 0},
                                   {23, 59, 30, 0}, {0, 0, 45, 0},     {0, 0, 0, 999}};
    std::vector<std::pair<TClockReading, TClockReading>> pairs;
    // All 36 ordered pairs, each reading with itself included, so that midnight is crossed and the
    // zero span is met whatever the random draw brings.
    for (const auto& a : edges) {
        for (const auto& b : edges) {
            pairs.emplace_back(a, b);
        }
    }
    for (int i = 0; i < 200'000; ++i) {
        const TClockReading start{hours(random), sixty(random), sixty(random), thousand(random)};
        TClockReading finish{hours(random), sixty(random), sixty(random), thousand(random)};
        // Independent draws would rarely meet in the same second, so every fourth pair is forced
        // there. With only the milliseconds differing, a later finish gives "00:00" and an earlier
        // one wraps to "59:59".
        if (i % 4 == 0) {
            finish = start; // the same second, or a whole number of hours later
            finish.Hours = (start.Hours + i % 3) % 24;
            finish.Milliseconds = thousand(random);
        }
        pairs.emplace_back(start, finish);
    }

    TFakeClock clock;
    TNullView view;
    TExercise exercise;
    exercise.LineCounts = {54, 54, 54, 54, 54};
    for (const auto& [start, finish] : pairs) {
        exercise.StartTime =
            TimeOfDayAt(start.Hours, start.Minutes, start.Seconds, start.Milliseconds);
        // FinishExercise is not handed the finish time, so the clock has to be set before the
        // call.
        clock.Set(finish.Hours, finish.Minutes, finish.Seconds, finish.Milliseconds);
        const std::string expected = ReferenceElapsedText(start, finish, ":");
        // Both outcomes are pinned: a normal return must not show "00:00", and an error must come
        // with exactly that text, already passed to the view before the throw. As whole hours are
        // dropped, 10:15:20.000 to 11:15:20.500 belongs to the error branch too.
        try {
            const TExerciseResult result = FinishExercise(exercise, view);
            ASSERT_EQ(result.ElapsedText, expected);
            ASSERT_NE(expected, "00:00");
        } catch (const TExerciseError&) {
            ASSERT_EQ(view.ElapsedText, expected);
            ASSERT_EQ(expected, "00:00"); // fails only when no whole second has passed
        }
    }
}
