#pragma once

// The one exercise of a run and the window operations through which the exercise logic reaches
// the main window. The logic only counts characters and measures time; it never compares what
// was typed with the model line.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int LineCount = 5;

// A key event that finds this many characters or more in its field locks the field: the 55th key
// of a line typed without corrections.
inline constexpr std::int32_t LockLength = 54;

struct TExercise {
    // Time of day at which the current lesson started; 0 until the first lesson.
    double StartTime = 0.0;
    // For each field 1 to 5, its length just before the latest key event in it. Only
    // LineKeyPress writes them; a lesson start leaves them as they were.
    std::array<std::int32_t, LineCount> LineCounts{};
};

// Provided by the main window. Fields are numbered 1 to 5 from the top. Texts are UTF-8.
class TExerciseView {
public:
    virtual void SetModelLine(std::string_view text) = 0;
    virtual void ClearLine(int n) = 0;
    // Locking the field that holds the focus moves the focus to the window itself; for field 5
    // that loss of focus runs FinishExercise before this returns.
    virtual void SetLineEnabled(int n, bool enabled) = 0;
    // Focuses field n and selects its whole text; throws TExerciseError(ErrCannotFocus) when the
    // field is locked.
    virtual void FocusLine(int n) = 0;
    // Characters in field n now; during a key event, before the key is applied.
    virtual std::int32_t LineLength(int n) = 0;
    virtual void SetStatusMessage(std::string_view text) = 0;
    virtual void SetElapsedText(std::string_view text) = 0;
    virtual void SetRateText(std::string_view text) = 0;
    virtual void SetResultVisible(bool visible) = 0;

protected:
    ~TExerciseView() = default;
};

// On each change of the lesson selector: unlocks and empties the five fields, focuses field 1,
// hides the result, restarts the clock and shows the lesson of the entry, if it has one.
void StartLesson(TExercise& exercise, TExerciseView& view, std::int32_t entryIndex);

// On each key event in field n (1 to 5), before the key is applied to the field: the typing cue,
// the count, and at LockLength the lock and the hand-over of the cursor.
void LineKeyPress(TExercise& exercise, TExerciseView& view, int n);
