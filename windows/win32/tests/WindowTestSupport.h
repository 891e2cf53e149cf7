#pragma once

// Drives the real Win32 windows in this process: key strokes go in through SendInput, so they
// take the path a user's keys take (input queue, the forms' key handling, translation, the
// controls), and the test pumps the messages itself.

#include "SoundCues.h"
#include "Unit2.h"
#include "teclandiaU.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// ---- Input
// ---------------------------------------------------------------------------------------

// One key with modifiers held around it (VK_SHIFT, VK_CONTROL, VK_MENU).
void PressKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Types text as Unicode key strokes, one character each.
void TypeText(const std::wstring& text);
// A press and release of the left mouse button in the middle of a control.
void ClickControl(HWND control);

// Handles messages until fn() holds or the deadline passes; returns fn().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms);
// Handles messages until no input is left and the queue has stayed empty for a moment.
void PumpInput();

// ---- Observation
// -----------------------------------------------------------------------------------

std::wstring WindowText(HWND window);
bool HasVisibleStyle(HWND window);
RECT ClientRectIn(HWND parent, HWND control);

// Counts the cues requested and notes, for each, whether field 5 was still unlocked then.
class TCueSpy final : public TSoundPlayer {
public:
    void Play(TSoundCue cue) noexcept override;
    std::atomic<int> Requests{0};
    // Requests of the typing cue, one per key the exercise counted.
    int TypingCues() const;
    std::vector<TSoundCue> Played;
    std::vector<bool> Field5EnabledAt;
    HWND Field5 = nullptr;
};

// A clock the test sets; counts how often it was read.
struct TFakeClock {
    static inline std::atomic<double> Now{0.5};
    static inline std::atomic<int> Reads{0};
    static double Read();
};

// The box the error report shows, as read while it was open.
struct TShownBox {
    std::wstring Caption;
    std::wstring Text;
    bool OwnerDisabled = false;
};

// Watches, on its own thread, for a modal window of this process and acts on it; the test's
// thread meanwhile pumps (the modal loop runs inside a handler there).
class TModalWatcher {
public:
    explicit TModalWatcher(std::function<void()> work) : Thread(std::move(work)) {}
    ~TModalWatcher() {
        if (Thread.joinable()) {
            Thread.join();
        }
    }

private:
    std::thread Thread;
};

// The error box owned by owner, once it shows (nullptr after the limit).
HWND WaitForErrorBox(HWND owner, std::chrono::milliseconds limit = 10000ms);
TShownBox ReadErrorBox(HWND box, HWND owner);

// ---- Fixture
// -------------------------------------------------------------------------------------

class TWin32WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND C(const char* name) const { return Form1->Control(name); }
    HWND Field(int n) const;
    // Starts lesson 1 through the selector, as a user picking it with the keyboard.
    void StartFirstLesson();
    // Types n times "a" into the field that has the focus.
    void TypeAs(int count);
    // Types count letters, which must end in an error box; answers it with OK and returns what
    // it showed once the main window takes input again.
    TShownBox TypeAsIntoErrorBox(int count);
    // Does what should raise the error box, reads the box, answers it and waits for the window.
    TShownBox IntoErrorBox(const std::function<void()>& act);
    // The user switches to another window and back: the main window loses the activation and
    // gets it again, each time with WM_ACTIVATE as Windows sends it. Returns whether the other
    // window held the activation and the focus in between.
    bool ActivateAnotherWindowAndBack();

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    TCueSpy Cues;
};
