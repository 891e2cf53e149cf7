/*
 * Plays the window's part for the tests: it turns simulated input into calls of the exercise logic
 * and logs what the logic calls in return. KeyEvent, PickEntry and ClickField are the ways in; the
 * overridden view operations are the way back, often while the first call is still running. Focus
 * ties them together, since moving it off field 5 finishes the exercise. The clock and the sound
 * player are registered globally, so one of each can be active at a time.
 */
#include "RecordingView.h"

#include "Clock.h"
#include "Errors.h"
#include "Text.h"

namespace {

// Kept outside the class because the time source is a plain function without an object. All
// TFakeClock objects thus share this value.
double FakeTime = 0.0;

double ReadFakeTime() {
    return FakeTime;
}

} // namespace

TFakeClock::TFakeClock() {
    FakeTime = 0.0;
    SetTimeOfDaySource(&ReadFakeTime);
}

TFakeClock::~TFakeClock() {
    SetTimeOfDaySource(nullptr);
}

void TFakeClock::Set(int hours, int minutes, int seconds, int milliseconds) {
    FakeTime = TimeOfDayAt(hours, minutes, seconds, milliseconds);
}

TRecordingView::TRecordingView(TExercise& exercise) : Exercise(exercise) {
    SetSoundPlayer(this);
}

TRecordingView::~TRecordingView() {
    // The registered pointer is this object, so leaving it in place would let later sounds reach a
    // destroyed view.
    SetSoundPlayer(nullptr);
}

void TRecordingView::SetModelLine(std::string_view text) {
    Journal.push_back("SetModelLine " + std::string{text});
    ModelLine = text;
}

void TRecordingView::ClearLine(int n) {
    Journal.push_back("ClearLine " + std::to_string(n));
    Field(n).Text.clear();
}

void TRecordingView::SetLineEnabled(int n, bool enabled) {
    Journal.push_back("SetLineEnabled " + std::to_string(n) + (enabled ? " 1" : " 0"));
    Field(n).Enabled = enabled;
    // Focus must still be n while LeaveFocus runs, or locking field 5 would not finish the
    // exercise. The nested calls are therefore logged before the caller's next one.
    if (!enabled && Focus == n) {
        // The focus goes to the window itself; the field's exit runs inside this call.
        LeaveFocus();
        Focus = WindowFocus;
    }
}

void TRecordingView::FocusLine(int n) {
    Journal.push_back("FocusLine " + std::to_string(n));
    if (!Field(n).Enabled) {
        throw TExerciseError(ErrCannotFocus);
    }
    // Focusing the field that already has the focus is no exit, so it does not finish the exercise
    // from field 5.
    if (Focus != n) {
        LeaveFocus();
    }
    Focus = n;
    Field(n).Selected = true;
}

std::int32_t TRecordingView::LineLength(int n) {
    Journal.push_back("LineLength " + std::to_string(n));
    return CharacterCount(Field(n).Text);
}

void TRecordingView::SetStatusMessage(std::string_view text) {
    Journal.push_back("SetStatusMessage " + std::string{text});
    Status = text;
}

void TRecordingView::SetElapsedText(std::string_view text) {
    Journal.push_back("SetElapsedText " + std::string{text});
    ElapsedText = text;
}

void TRecordingView::SetRateText(std::string_view text) {
    Journal.push_back("SetRateText " + std::string{text});
    RateText = text;
}

void TRecordingView::SetResultVisible(bool visible) {
    Journal.push_back(std::string{"SetResultVisible "} + (visible ? "1" : "0"));
    ResultVisible = visible;
}

void TRecordingView::Play(TSoundCue cue) noexcept {
    Journal.push_back("Play " + std::string{CueFileName(cue)});
}

void TRecordingView::Prepare() noexcept {
    Journal.push_back("Prepare");
}

void TRecordingView::Report(const TExerciseError& error) {
    Journal.push_back(std::string{"Report "} + error.what());
    Reported.emplace_back(error.what());
}

void TRecordingView::LeaveFocus() {
    if (Focus == 5) {
        Journal.push_back("Edit5Exit");
        try {
            // Assigned only when no error is thrown; a failed finish keeps the earlier result.
            // Catching here lets the code that moved the focus continue.
            LastResult = FinishExercise(Exercise, *this);
        } catch (const TExerciseError& error) {
            Report(error);
        }
    }
    if (Focus >= 1) {
        Field(Focus).Selected = false;
    }
}

void TRecordingView::KeyEvent(std::string_view character, bool backspace) {
    // Remembered before the handler runs, because the handler may lock this field and move the
    // focus. The character still belongs here.
    const int n = Focus;
    if (n < 1) {
        return; // the focus is on no field: the key reaches none
    }
    try {
        LineKeyPress(Exercise, *this, n);
    } catch (const TExerciseError& error) {
        Report(error);
        return; // the handler was cut short: its character is dropped
    }
    TField& field = Field(n);
    if (field.Selected) {
        field.Text.clear();
        field.Selected = false;
        if (backspace) {
            return;
        }
    }
    if (backspace) {
        if (!field.Text.empty()) {
            std::size_t end = field.Text.size() - 1;
            // Steps back over UTF-8 continuation bytes (0x80 to 0xBF) to the lead byte. For "ã",
            // C3 A3, it moves from A3 to C3 and erases both.
            while (end > 0 && (static_cast<unsigned char>(field.Text[end]) & 0xC0) == 0x80) {
                --end;
            }
            field.Text.erase(end);
        }
        return;
    }
    field.Text += character;
}

void TRecordingView::TypeKey(std::string_view character) {
    KeyEvent(character, false);
}

void TRecordingView::TypeText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        // Gathers a lead byte with its continuation bytes, so "ção" is typed as three keys of 2, 2
        // and 1 bytes.
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        TypeKey(text.substr(i, length));
        i += length;
    }
}

void TRecordingView::Backspace() {
    KeyEvent("", true);
}

void TRecordingView::Paste(std::string_view text) {
    KeyEvent(text, false);
}

void TRecordingView::PickEntry(std::int32_t entryIndex) {
    // A pick with the mouse puts the focus in the selector first.
    if (Focus != SelectorFocus) {
        // Picking from field 5 finishes the running exercise before the new lesson resets
        // anything.
        LeaveFocus();
        Focus = SelectorFocus;
    }
    try {
        StartLesson(Exercise, *this, entryIndex);
    } catch (const TExerciseError& error) {
        Report(error);
    }
}

void TRecordingView::ClickField(int n) {
    if (!Field(n).Enabled || Focus == n) {
        return;
    }
    LeaveFocus();
    // Unlike FocusLine, a click selects nothing, so typing adds to the existing text.
    Focus = n;
}
