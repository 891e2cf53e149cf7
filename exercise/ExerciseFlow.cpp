#include "Clock.h"
#include "Exercise.h"
#include "Lessons.h"
#include "SoundCues.h"

void StartLesson(TExercise& exercise, TExerciseView& view, std::int32_t entryIndex) {
    // Keys are about to come: the player gets its device ready off the key path.
    PrepareCues();
    view.SetModelLine("");
    view.SetLineEnabled(1, true);
    // The focus goes into field 1 before it is emptied.
    view.FocusLine(1);
    view.ClearLine(1);
    for (int n = 2; n <= LineCount; ++n) {
        view.SetLineEnabled(n, true);
        view.ClearLine(n);
    }
    view.SetElapsedText("");
    view.SetRateText("");
    view.SetResultVisible(false);
    // The clock starts after the reset and before the model line is shown.
    exercise.StartTime = TimeOfDay();
    // The blank entry and "no entry" leave the model line blank and the status bar as it was.
    if (const TLesson* lesson = LessonForEntry(entryIndex)) {
        view.SetModelLine(lesson->Line);
        view.SetStatusMessage(lesson->Hint);
    }
}

void LineKeyPress(TExercise& exercise, TExerciseView& view, int n) {
    PlayCue(scType);
    std::int32_t& count = exercise.LineCounts.at(static_cast<std::size_t>(n - 1));
    count = view.LineLength(n);
    if (count >= LockLength) {
        // Locking field 5 runs FinishExercise inside this call, with the count already stored.
        view.SetLineEnabled(n, false);
        if (n < LineCount) {
            view.FocusLine(n + 1);
        }
    }
    // The key itself is applied to field n by the window once this returns.
}
