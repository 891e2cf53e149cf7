/*
 * Checks the way from key counts and two times of day to the texts, feedback and sound that end an
 * exercise. FinishExercise takes the elapsed time, drops hours and fractions of a second, divides
 * the summed keys by the remaining seconds and picks a feedback band from that rate. The
 * parameterised test follows the whole path, and the later tests take its steps one by one:
 * elapsed text, rate text, band and feedback table. The regional separators are shared by the
 * whole process, so a test that changes them has to put them back.
 */
#include "ExerciseResult.h"

#include "Clock.h"
#include "Errors.h"
#include "RecordingView.h"
#include "RegionalSettings.h"
#include "Text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TClockTime {
    int H, M, S, Ms;
};

// One exercise and its expected result. In "milliseconds cut", 10:00:00.500 to 10:01:37.499 is
// 96.999 s, so 96 s count and the rate is 270 / 96 = 2.8125. In "across midnight", 23:59:30 to
// 00:00:45 counts as 75 s, not as a negative span.
struct TResultCase {
    const char* Name;
    std::int32_t Keys;
    TClockTime Start;
    TClockTime Finish;
    const char* Decimal;
    const char* ElapsedText;
    // Taken from the minutes and seconds alone: a span of 1:02:05 gives 125.
    std::int32_t TotalSeconds;
    float Rate; // the single-precision value, written out as its digits
    // The first four characters of the rate's digits, cut and not rounded: 3.6 as a single is
    // 3.5999999, hence 3.59.
    const char* RateText;
    TFeedbackBand Band;
};

// Whole exercises measured from a lesson start at a given time of day.
// clang-format off
const TResultCase ResultCases[] = {
    {"row 1:37", 270, {10, 0, 0, 0}, {10, 1, 37, 0}, ".", "01:37", 97, 2.78350520133972f, "2.78", fbGood},
    {"row 1:00", 270, {10, 0, 0, 0}, {10, 1, 0, 0}, ".", "01:00", 60, 4.5f, "4.5", fbExcellent},
    {"row 0:27", 270, {10, 0, 0, 0}, {10, 0, 27, 0}, ".", "00:27", 27, 10.0f, "10", fbExcellent},
    {"row 5:00", 270, {10, 0, 0, 0}, {10, 5, 0, 0}, ".", "05:00", 300, 0.899999976158142f, "0.89", fbBeginner},
    {"21 in 10 s", 21, {10, 0, 0, 0}, {10, 0, 10, 0}, ".", "00:10", 10, 2.09999990463257f, "2.09", fbGood},
    {"3 in 10 s", 3, {10, 0, 0, 0}, {10, 0, 10, 0}, ".", "00:10", 10, 0.300000011920929f, "0.30", fbBeginner},
    {"150 in 61 s", 150, {10, 0, 0, 0}, {10, 1, 1, 0}, ".", "01:01", 61, 2.4590163230896f, "2.45", fbGood},
    {"ends in separator", 269, {10, 0, 0, 0}, {10, 0, 2, 0}, ".", "00:02", 2, 134.5f, "134.", fbExcellent},
    {"no keys", 0, {10, 0, 0, 0}, {10, 0, 45, 0}, ".", "00:45", 45, 0.0f, "0", fbBeginner},
    {"comma", 270, {10, 0, 0, 0}, {10, 1, 37, 0}, ",", "01:37", 97, 2.78350520133972f, "2,78", fbGood},
    {"exactly 1", 270, {10, 0, 0, 0}, {10, 4, 30, 0}, ".", "04:30", 270, 1.0f, "1", fbKeepGoing},
    {"exactly 2", 270, {10, 0, 0, 0}, {10, 2, 15, 0}, ".", "02:15", 135, 2.0f, "2", fbGood},
    {"exactly 3", 270, {10, 0, 0, 0}, {10, 1, 30, 0}, ".", "01:30", 90, 3.0f, "3", fbVeryGood},
    {"exactly 4", 216, {10, 0, 0, 0}, {10, 0, 54, 0}, ".", "00:54", 54, 4.0f, "4", fbExcellent},
    {"hours dropped", 270, {9, 0, 0, 0}, {10, 2, 5, 0}, ".", "02:05", 125, 2.16f, "2.16", fbGood},
    {"59.999 s", 270, {10, 0, 0, 0}, {10, 0, 59, 999}, ".", "00:59", 59, 4.57627105712891f, "4.57", fbExcellent},
    {"milliseconds cut", 270, {10, 0, 0, 500}, {10, 1, 37, 499}, ".", "01:36", 96, 2.8125f, "2.81", fbGood},
    {"across midnight", 270, {23, 59, 30, 0}, {0, 0, 45, 0}, ".", "01:15", 75, 3.6f, "3.59", fbVeryGood},
    {"before any lesson", 270, {0, 0, 0, 0}, {14, 7, 9, 500}, ".", "07:09", 429, 0.629370629f, "0.62", fbBeginner},
};
// clang-format on

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TResultCase& c, std::ostream* out) {
    *out << c.Name;
}

class ExerciseResult : public ::testing::TestWithParam<TResultCase> {
protected:
    void SetUp() override { SetRegionalSeparators(".", ":"); }
    // The comma row changes the separators, which would otherwise carry over into tests outside
    // this fixture.
    void TearDown() override { SetRegionalSeparators(".", ":"); }

    void SetKeys(std::int32_t keys) {
        // Spread over the five lines as whole lines of 54 where they fit.
        for (std::int32_t& count : Exercise.LineCounts) {
            count = std::min(keys, LockLength);
            keys -= count;
        }
        Exercise.LineCounts[0] += keys;
    }

    TExercise Exercise;
    TRecordingView View{Exercise};
    TFakeClock Clock;
};

// Indexing by the band's value holds only while the rows follow the order of the enum, which the
// FeedbackTable test checks.
const TFeedbackRow& RowOf(TFeedbackBand band) {
    return FeedbackTable[static_cast<std::size_t>(band)];
}

} // namespace

TEST_P(ExerciseResult, ShowsTimeRateAndFeedback) {
    const TResultCase& c = GetParam();
    SetRegionalSeparators(c.Decimal, ":");
    SetKeys(c.Keys);
    Exercise.StartTime = TimeOfDayAt(c.Start.H, c.Start.M, c.Start.S, c.Start.Ms);
    Clock.Set(c.Finish.H, c.Finish.M, c.Finish.S, c.Finish.Ms);

    const TExerciseResult result = FinishExercise(Exercise, View);

    EXPECT_EQ(result.ElapsedText, c.ElapsedText);
    EXPECT_EQ(result.TotalSeconds, c.TotalSeconds);
    EXPECT_EQ(result.TotalKeys, c.Keys);
    // Compared exactly, because the text is cut from the digits of this very value: the next
    // single above 0.9f would show 0.90 instead of 0.89.
    EXPECT_EQ(result.Rate, c.Rate);
    EXPECT_EQ(result.RateText, c.RateText);
    EXPECT_EQ(result.Band, c.Band);
    EXPECT_GE(result.Elapsed, 0.0);
    // The whole journal is compared, so one extra or reordered call fails the case. The status is
    // blanked before the sound and filled after it.
    const std::vector<std::string> expected{
        std::string{"SetElapsedText "} + c.ElapsedText,
        std::string{"SetRateText "} + c.RateText,
        "SetResultVisible 1",
        "SetStatusMessage ",
        "Play " + std::string{CueFileName(RowOf(c.Band).Cue)},
        "SetStatusMessage " + std::string{RowOf(c.Band).Message},
    };
    EXPECT_EQ(View.Journal, expected);
    // Nothing of the exercise changes.
    EXPECT_EQ(Exercise.StartTime, TimeOfDayAt(c.Start.H, c.Start.M, c.Start.S, c.Start.Ms));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExerciseResult, ::testing::ValuesIn(ResultCases),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here and
                             // needs unique names: "row 1:37" becomes row_1_37. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The time is shown before the division, so an error leaves the rate, the status and the result's
// visibility as they were. Keys over 0 s raise ErrZeroDivide, while 0 over 0 raises ErrInvalidOp.
// A whole hour also counts as 0 s, since hours are dropped.
TEST_F(ExerciseResult, NoWholeSecondFailsAfterShowingTheTime) {
    struct TCase {
        std::int32_t Keys;
        TClockTime Finish;
        const char* Message;
    };
    const TCase cases[] = {
        {270, {10, 0, 0, 999}, ErrZeroDivide},
        {0, {10, 0, 0, 999}, ErrInvalidOp},
        {270, {11, 0, 0, 0}, ErrZeroDivide}, // a whole hour later
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        SetKeys(c.Keys);
        Exercise.StartTime = TimeOfDayAt(10, 0, 0, 0);
        Clock.Set(c.Finish.H, c.Finish.M, c.Finish.S, c.Finish.Ms);
        // These values differ from what a successful call writes, so a partial update would show.
        // The journal is cleared because the cases share one view.
        View.RateText = "earlier";
        View.Status = "hint";
        View.ResultVisible = false;
        View.Journal.clear();
        try {
            FinishExercise(Exercise, View);
            ADD_FAILURE() << "no error";
        } catch (const TExerciseError& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
        EXPECT_EQ(View.Journal, std::vector<std::string>{"SetElapsedText 00:00"});
        EXPECT_EQ(View.RateText, "earlier");
        EXPECT_EQ(View.Status, "hint");
        EXPECT_FALSE(View.ResultVisible);
    }
}

// The start is still 0.0, so 15:00:00.4 is the elapsed time, and nothing is left of it without the
// hour and the fraction.
TEST_F(ExerciseResult, BeforeAnyLessonTheFirstSecondOfAnHourFails) {
    Clock.Set(15, 0, 0, 400);
    SetKeys(5);
    EXPECT_THROW(FinishExercise(Exercise, View), TExerciseError);
}

// FinishExercise keeps the start time, so a second call measures from the same moment: 270 / 270 s
// = 1 at first, then 270 / 540 s = 0.5, one band lower.
TEST_F(ExerciseResult, ASecondCallShowsTheLaterMoment) {
    SetKeys(270);
    Exercise.StartTime = TimeOfDayAt(10, 0, 0, 0);
    Clock.Set(10, 4, 30, 0);
    FinishExercise(Exercise, View);
    EXPECT_EQ(View.Status, RowOf(fbKeepGoing).Message);
    Clock.Set(10, 9, 0, 0);
    const TExerciseResult later = FinishExercise(Exercise, View);
    EXPECT_EQ(View.ElapsedText, "09:00");
    EXPECT_EQ(later.Band, fbBeginner);
    EXPECT_EQ(View.Status, RowOf(fbBeginner).Message);
}

TEST(FormatElapsed, DropsHoursAndFractionOfASecond) {
    struct TCase {
        double Elapsed;
        const char* Separator;
        int Minutes, Seconds;
        const char* Text;
    };
    const TCase cases[] = {
        {TimeOfDayAt(0, 7, 9, 0), ":", 7, 9, "07:09"},
        {TimeOfDayAt(1, 2, 5, 0), ":", 2, 5, "02:05"},
        {TimeOfDayAt(0, 59, 59, 999), ".", 59, 59, "59.59"},
        {0.0, ":", 0, 0, "00:00"},
        {TimeOfDayAt(2, 0, 0, 0), ":", 0, 0, "00:00"},
        {TimeOfDayAt(23, 59, 59, 999), ":", 59, 59, "59:59"}, // the longest span a day holds
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The elapsed time is a double, so an exact 7:09 must not slip to 7:08 when fractions are
        // cut, and 59:59.999 must not round up.
        const TElapsed elapsed = FormatElapsed(c.Elapsed, c.Separator);
        EXPECT_EQ(elapsed.Minutes, c.Minutes);
        EXPECT_EQ(elapsed.Seconds, c.Seconds);
        EXPECT_EQ(elapsed.Text, c.Text);
    }
}

// The text is limited to four characters, separator included, whatever the size of the number:
// 1234.5 gives 1234. Shorter digits are not padded, so zero stays "0".
TEST(FormatRate, CutsTheDigitsOfTheSingle) {
    struct TCase {
        float Rate;
        const char* Separator;
        const char* Text;
    };
    const TCase cases[] = {
        {0.9f, ".", "0.89"},
        {2.1f, ".", "2.09"},
        {0.3f, ".", "0.30"},
        {150.0f / 61.0f, ".", "2.45"},
        {134.5f, ".", "134."},
        {134.5f, "٫", "134٫"}, // a separator of two bytes is still one character
        {0.0f, ".", "0"},
        {1.0f / 3599.0f, ".", "0.00"},
        {1234.5f, ".", "1234"},
        {2147483648.0f, ".", "2147"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatRate(c.Rate, c.Separator), c.Text);
    }
}

// std::nextafter yields the closest single below a bound, so 1, 2 and 4 are tested from both
// sides: 1.0 is fbKeepGoing, the value just under it still fbBeginner.
TEST(BandForRate, BoundsBelongToTheUpperBand) {
    const std::pair<float, TFeedbackBand> cases[] = {
        {0.0f, fbBeginner},
        {std::nextafter(1.0f, 0.0f), fbBeginner},
        {1.0f, fbKeepGoing},
        {std::nextafter(2.0f, 0.0f), fbKeepGoing},
        {2.0f, fbGood},
        {3.0f, fbVeryGood},
        {std::nextafter(4.0f, 0.0f), fbVeryGood},
        {4.0f, fbExcellent},
        {1e9f, fbExcellent},
    };
    for (const auto& [rate, band] : cases) {
        EXPECT_EQ(BandForRate(rate), band) << rate;
    }
}

// The loop runs to the table's size, so a new band needs an entry in both rows and lengths.
// Lengths count characters, and the 58 of the first message includes its trailing blank.
TEST(FeedbackTable, KeepsItsMessagesAndCues) {
    const std::pair<TSoundCue, std::string_view> rows[] = {
        {scHand, "Calma, calma. Não corte suas mãos, continue praticando :) "},
        {scRedLert, "Não desanime.Continue praticando e terá bons resultados"},
        {scAlert, "Bom. Mas pode ser melhor,continue praticando"},
        {scCongrats, "Muito bom, parabens"},
        {scApplause, "Ótimo,Parabens"},
    };
    const int lengths[] = {58, 55, 44, 19, 14};
    for (std::size_t k = 0; k < FeedbackTable.size(); ++k) {
        EXPECT_EQ(FeedbackTable[k].Band, static_cast<TFeedbackBand>(k));
        EXPECT_EQ(FeedbackTable[k].Cue, rows[k].first);
        EXPECT_EQ(FeedbackTable[k].Message, rows[k].second);
        EXPECT_EQ(CharacterCount(FeedbackTable[k].Message), lengths[k]);
    }
}

// Text that is not exactly one character gives way to "." for decimals and ":" for times. The
// two-byte "٫" counts as one character and is kept.
TEST(RegionalSettings, FallBackUnlessExactlyOneCharacter) {
    struct TCase {
        const char* Decimal;
        const char* Time;
        const char* WantDecimal;
        const char* WantTime;
    };
    const TCase cases[] = {
        {",", ".", ",", "."}, {"", "", ".", ":"}, {",,", "h:", ".", ":"}, {"٫", "·", "٫", "·"}};
    for (const TCase& c : cases) {
        SetRegionalSeparators(c.Decimal, c.Time);
        EXPECT_EQ(RegionalSeparators().Decimal, c.WantDecimal);
        EXPECT_EQ(RegionalSeparators().Time, c.WantTime);
    }
    // There is no fixture here to restore the defaults. The EXPECT checks above do not end the
    // test, so this line also runs after a failed one.
    SetRegionalSeparators(".", ":");
}
