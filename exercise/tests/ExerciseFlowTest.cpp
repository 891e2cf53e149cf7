#include "Clock.h"
#include "Errors.h"
#include "Lessons.h"
#include "RecordingView.h"
#include "RegionalSettings.h"
#include "Text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

class ExerciseFlow : public ::testing::Test {
protected:
    void SetUp() override { SetRegionalSeparators(".", ":"); }

    long Sounds(std::string_view file) const {
        const std::string entry = "Play " + std::string{file};
        return std::count(View.Journal.begin(), View.Journal.end(), entry);
    }

    // The journal from the first entry equal to `from` on.
    std::vector<std::string> JournalFrom(const std::string& from) const {
        // Searching backwards finds the latest match, so a sound played by many keys selects the
        // last key's entries alone. The base() of a reverse iterator points one past its element,
        // hence std::prev; with no match the result is empty.
        auto start = std::find(View.Journal.rbegin(), View.Journal.rend(), from);
        return {start == View.Journal.rend() ? View.Journal.end() : std::prev(start.base()),
                View.Journal.end()};
    }

    void StartAt(std::int32_t entry, int minutes, int seconds) {
        // Set before the pick, because starting a lesson stores the current time as the start of
        // the exercise.
        Clock.Set(10, minutes, seconds, 0);
        View.PickEntry(entry);
    }

    TExercise Exercise;
    TRecordingView View{Exercise};
    TFakeClock Clock;
    const std::string Line{Lessons[43].Line}; // accented: 55 characters, 68 bytes
};

} // namespace

TEST_F(ExerciseFlow, StartingALessonResetsTheWindowInOrder) {
    View.Status = "earlier";
    Clock.Set(9, 30, 0, 250);
    View.PickEntry(6);
    // The player is told first, so that its device opens while the window is reset.
    const std::vector<std::string> expected{
        "Prepare",
        "SetModelLine ",
        "SetLineEnabled 1 1",
        "FocusLine 1",
        "ClearLine 1",
        "SetLineEnabled 2 1",
        "ClearLine 2",
        "SetLineEnabled 3 1",
        "ClearLine 3",
        "SetLineEnabled 4 1",
        "ClearLine 4",
        "SetLineEnabled 5 1",
        "ClearLine 5",
        "SetElapsedText ",
        "SetRateText ",
        "SetResultVisible 0",
        "SetModelLine querer quito quoque reto trote topo potes reiteiro tito",
        "SetStatusMessage Nesta lição você deve usar as duas mãos.",
    };
    EXPECT_EQ(View.Journal, expected);
    EXPECT_EQ(Exercise.StartTime, TimeOfDayAt(9, 30, 0, 250));
    EXPECT_EQ(View.Focus, 1);
}

TEST_F(ExerciseFlow, EntriesWithoutALessonStillRestartButKeepTheStatus) {
    for (std::int32_t entry : {52, -1, 53}) {
        SCOPED_TRACE(entry);
        View.PickEntry(0);
        View.TypeText("pulo");
        View.Field(3).Enabled = false;
        View.ResultVisible = true;
        View.Status = "a feedback message";
        // The seconds become 54, 1 and 55, so the start time differs in each round and stays valid
        // for entry -1.
        Clock.Set(11, 0, entry + 2, 0);
        View.PickEntry(entry);
        EXPECT_EQ(View.ModelLine, "");
        EXPECT_EQ(View.Status, "a feedback message");
        EXPECT_FALSE(View.ResultVisible);
        EXPECT_EQ(Exercise.StartTime, TimeOfDayAt(11, 0, entry + 2, 0));
        EXPECT_EQ(View.Focus, 1);
        for (const TField& field : View.Fields) {
            EXPECT_TRUE(field.Enabled);
            EXPECT_EQ(field.Text, "");
        }
    }
}

TEST_F(ExerciseFlow, ACleanLineLocksAtItsLastKeyAndHandsTheCursorOn) {
    View.PickEntry(43);
    View.TypeText(Line);
    EXPECT_EQ(Sounds("TYPE.wav"), 55);
    EXPECT_FALSE(View.Field(1).Enabled);
    EXPECT_EQ(View.Field(1).Text, Line); // the 55th character lands in the locked field
    EXPECT_EQ(Exercise.LineCounts[0], 54);
    EXPECT_EQ(View.Focus, 2);
    EXPECT_EQ(View.Field(2).Text, "");
    const std::vector<std::string> lastKey{"Play TYPE.wav", "LineLength 1", "SetLineEnabled 1 0",
                                           "FocusLine 2"};
    EXPECT_EQ(JournalFrom("Play TYPE.wav"), lastKey);
}

TEST_F(ExerciseFlow, TheLastKeyOfLineFiveFinishesInsideTheLock) {
    StartAt(43, 0, 0);
    for (int n = 1; n <= 4; ++n) {
        View.TypeText(Line);
    }
    View.TypeText(Line.substr(0, Line.size() - 1));
    Clock.Set(10, 1, 37, 0);
    View.TypeKey("o");

    const std::vector<std::string> lastKey{
        "Play TYPE.wav",
        "LineLength 5",
        "SetLineEnabled 5 0",
        "Edit5Exit",
        "SetElapsedText 01:37",
        "SetRateText 2.78",
        "SetResultVisible 1",
        "SetStatusMessage ",
        "Play ALERT.wav", // the band's cue follows the key's click at once
        "SetStatusMessage Bom. Mas pode ser melhor,continue praticando",
    };
    EXPECT_EQ(JournalFrom("Play TYPE.wav"), lastKey);
    ASSERT_TRUE(View.LastResult);
    // Five lines counted at 54 give 270, and 270 / 97 s is 2.78. The 275 sounds also include each
    // line's last key, which its count leaves out.
    EXPECT_EQ(View.LastResult->TotalKeys, 270);
    EXPECT_EQ(View.Field(5).Text, Line);
    EXPECT_EQ(View.Focus, TRecordingView::WindowFocus);

    // The lock of line 5 ends the exercise: every line locked at a count of 54, one band cue.
    for (const TField& field : View.Fields) {
        EXPECT_FALSE(field.Enabled);
    }
    EXPECT_EQ(Exercise.LineCounts, (std::array<std::int32_t, 5>{54, 54, 54, 54, 54}));
    EXPECT_EQ(Sounds("ALERT.wav"), 1);
    EXPECT_EQ(Sounds("TYPE.wav"), 275);
}

// 54 keys over 0 s raise the error inside the focus-out, where the view catches and reports it.
// The key handler never sees it and runs to its end, so the y is still stored.
TEST_F(ExerciseFlow, AnErrorOfTheNestedFinishDoesNotCutTheKeyShort) {
    StartAt(0, 0, 0);
    View.ClickField(5);
    View.Paste(std::string(54, 'x')); // one key event: the field now holds 54
    View.TypeKey("y");                // the same second: no whole second has passed
    EXPECT_EQ(View.Reported, std::vector<std::string>{ErrZeroDivide});
    EXPECT_FALSE(View.Field(5).Enabled);
    EXPECT_EQ(CharacterCount(View.Field(5).Text), 55);
    EXPECT_EQ(Exercise.LineCounts[4], 54);
    EXPECT_EQ(View.ElapsedText, "00:00");
    EXPECT_FALSE(View.ResultVisible);
}

TEST_F(ExerciseFlow, BackspaceCountsLikeAnyKey) {
    View.PickEntry(0);
    View.Paste(std::string(54, 'a'));
    View.Backspace(); // finds 54: locks, hands on, then deletes in the locked field
    EXPECT_EQ(Sounds("TYPE.wav"), 2);
    EXPECT_EQ(Exercise.LineCounts[0], 54);
    EXPECT_FALSE(View.Field(1).Enabled);
    EXPECT_EQ(View.Field(1).Text.size(), 53u);
    EXPECT_EQ(View.Focus, 2);

    View.Backspace(); // an empty field: a sound and a count of 0
    EXPECT_EQ(Sounds("TYPE.wav"), 3);
    EXPECT_EQ(Exercise.LineCounts[1], 0);
    EXPECT_TRUE(View.Field(2).Enabled);
}

TEST_F(ExerciseFlow, APasteCountsOnceAndLocksAtTheNextKey) {
    View.PickEntry(0);
    // The handler sees the field as it was before the paste, hence a count of 0 and no lock. The
    // next key finds all 100, so the lock has to test for at least 54, not for exactly 54.
    View.Paste(std::string(100, 'p'));
    EXPECT_EQ(Exercise.LineCounts[0], 0);
    EXPECT_TRUE(View.Field(1).Enabled);
    EXPECT_EQ(View.Field(1).Text.size(), 100u);
    View.TypeKey("q");
    EXPECT_EQ(Exercise.LineCounts[0], 100);
    EXPECT_FALSE(View.Field(1).Enabled);
    EXPECT_EQ(View.Focus, 2);
}

TEST_F(ExerciseFlow, FillingALaterLineFirstFailsToHandTheCursorOn) {
    View.PickEntry(0);
    View.ClickField(2);
    View.TypeText(Lessons[0].Line);
    ASSERT_FALSE(View.Field(2).Enabled);
    ASSERT_EQ(View.Focus, 3);
    View.ClickField(1);
    View.TypeText(Lessons[0].Line);

    EXPECT_EQ(View.Reported, std::vector<std::string>{ErrCannotFocus});
    EXPECT_FALSE(View.Field(1).Enabled);
    EXPECT_EQ(View.Field(1).Text.size(), 54u); // the failing key's character is dropped
    EXPECT_EQ(Exercise.LineCounts[0], 54);
    EXPECT_EQ(View.Focus, TRecordingView::WindowFocus);
}

TEST_F(ExerciseFlow, TypingBeforeAnyLessonMeasuresFromMidnight) {
    // With a start of 0.0 the elapsed time is the time of day, 14:07:09.5. Without the hour and
    // the half second, 7 * 60 + 9 = 429 s remain.
    EXPECT_EQ(Exercise.StartTime, 0.0);
    for (int n = 1; n <= 5; ++n) {
        View.TypeText(Lessons[1].Line.substr(0, 54));
        Clock.Set(14, 7, 9, 500);
        View.TypeKey("s");
    }
    EXPECT_EQ(Sounds("TYPE.wav"), 275);
    ASSERT_TRUE(View.LastResult);
    EXPECT_EQ(View.LastResult->ElapsedText, "07:09");
    EXPECT_EQ(View.LastResult->TotalSeconds, 429);
}

TEST_F(ExerciseFlow, CountersCarryOverFromAnEarlierExercise) {
    StartAt(2, 0, 0);
    for (int n = 1; n <= 5; ++n) {
        View.TypeText(Lessons[2].Line);
    }
    StartAt(3, 10, 0);
    EXPECT_EQ(Exercise.LineCounts, (std::array<std::int32_t, 5>{54, 54, 54, 54, 54}));
    View.TypeText(Lessons[3].Line.substr(0, 10));
    View.ClickField(5);
    View.TypeText(Lessons[3].Line.substr(0, 54));
    Clock.Set(10, 11, 0, 0);
    View.TypeKey("s");
    EXPECT_EQ(Exercise.LineCounts, (std::array<std::int32_t, 5>{9, 54, 54, 54, 54}));
    ASSERT_TRUE(View.LastResult);
    EXPECT_EQ(View.LastResult->TotalKeys, 225);
    EXPECT_EQ(View.LastResult->TotalSeconds, 60);
}

TEST_F(ExerciseFlow, LeavingLineFiveAnyOtherWayFinishesToo) {
    StartAt(0, 0, 0);
    View.ClickField(5);
    View.TypeText("pulo");
    Clock.Set(10, 0, 30, 0);
    View.ClickField(1);
    ASSERT_TRUE(View.LastResult);
    EXPECT_EQ(View.LastResult->TotalKeys, 3);
    EXPECT_EQ(View.RateText, "0.10"); // 3 keys in 30 s
    EXPECT_TRUE(View.ResultVisible);
    // The fields stay as they were: the exercise goes on.
    EXPECT_TRUE(View.Field(5).Enabled);
    EXPECT_EQ(View.Field(5).Text, "pulo");
}
