#pragma once

// A stand-in for the main window: five fields with text, lock and focus, the result labels and
// the status panel, and a journal of every call the exercise logic makes, sounds included. Like
// the window, locking the focused field 5 runs FinishExercise inside SetLineEnabled and reports
// an error of that nested call without cutting the caller short.

#include "Errors.h"
#include "Exercise.h"
#include "ExerciseResult.h"
#include "SoundCues.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct TField {
    std::string Text;
    bool Enabled = true;
    bool Selected = false; // whole text selected: the next character replaces it
};

class TRecordingView final : public TExerciseView, public TSoundPlayer {
public:
    explicit TRecordingView(TExercise& exercise);
    ~TRecordingView();

    // The view operations.
    void SetModelLine(std::string_view text) override;
    void ClearLine(int n) override;
    void SetLineEnabled(int n, bool enabled) override;
    void FocusLine(int n) override;
    std::int32_t LineLength(int n) override;
    void SetStatusMessage(std::string_view text) override;
    void SetElapsedText(std::string_view text) override;
    void SetRateText(std::string_view text) override;
    void SetResultVisible(bool visible) override;
    void Play(TSoundCue cue) noexcept override;
    void Prepare() noexcept override;

    // What the window does with user input. A key reaches the focused field only; an error of
    // its handler is reported and its character dropped.
    void TypeKey(std::string_view character);
    void TypeText(std::string_view text); // one key per character
    void Backspace();
    void Paste(std::string_view text); // Ctrl+V: one key event, then the text lands
    void PickEntry(std::int32_t entryIndex);
    void ClickField(int n); // the mouse moves the focus; leaving field 5 finishes the exercise

    TField& Field(int n) { return Fields.at(static_cast<std::size_t>(n - 1)); }

    TExercise& Exercise;
    std::array<TField, LineCount> Fields;
    static constexpr int WindowFocus = 0;    // no control holds the focus
    static constexpr int SelectorFocus = -1; // the lesson selector holds it
    int Focus = 1;
    std::string ModelLine;
    std::string Status;
    std::string ElapsedText;
    std::string RateText;
    bool ResultVisible = false;
    std::vector<std::string> Journal;  // calls in order: "SetLineEnabled 5 0", "Play TYPE.wav"...
    std::vector<std::string> Reported; // texts shown in the error box
    std::optional<TExerciseResult> LastResult;

private:
    void LeaveFocus(); // focus-out of the focused field, with Edit5's exit handler
    void KeyEvent(std::string_view character, bool backspace);
    void Report(const TExerciseError& error);
};

// A fixed time of day for TimeOfDay(), settable to the millisecond.
class TFakeClock {
public:
    TFakeClock();
    ~TFakeClock();
    void Set(int hours, int minutes, int seconds, int milliseconds);
};
