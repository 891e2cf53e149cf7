/*
 * Turns keys, text and clicks into SendInput events and pumps messages on the test's own thread
 * until the windows have handled them. Sending only queues the input, so a test has to pump before
 * it looks at the result. The fixture puts a settable clock and a cue spy in place for the forms
 * and takes both away afterwards. A modal box holds the test's thread inside the handler that
 * raised it, so a second thread finds the box, reads it and answers it.
 */
#include "WindowTestSupport.h"

#include "Clock.h"

#include <algorithm>
#include <commctrl.h>

namespace {

INPUT KeyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
    case VK_INSERT:
        // These keys share scan codes with the numeric keypad; the flag marks them as the separate
        // keys.
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
    }
    return input;
}

void Send(std::vector<INPUT>& inputs) {
    // One call for the whole batch keeps other input from slipping in between its events.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace

void PressKey(WORD key, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) {
        inputs.push_back(KeyInput(modifier, false));
    }
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    // Modifiers come up in reverse: with {VK_CONTROL, VK_SHIFT} the order is Ctrl down, Shift
    // down, key down, key up, Shift up, Ctrl up.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        inputs.push_back(KeyInput(*it, true));
    }
    Send(inputs);
}

void TypeText(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the scan field carries the UTF-16 unit and wVk must stay 0. "ab"
        // becomes four events, a down and an up for each letter.
        input.ki.wScan = c;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(input);
        input.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    Send(inputs);
}

void ClickControl(HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    // The button events below carry no position and land where the cursor is, so it has to move
    // first.
    SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    std::vector<INPUT> inputs(2);
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Send(inputs);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // One last check, since the condition may have come true after the loop tested it.
            return done();
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ProcessMessage(message);
        } else {
            // Wakes for a message, or after 10 ms at the latest, so a condition that changes
            // without a message is still noticed.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

void PumpInput() {
    // Input from SendInput is queued before SendInput returns; a few empty rounds in a row mean
    // every key has been handled, including what the keys posted in turn.
    int quietRounds = 0;
    // Bounds the loop even if messages keep arriving and the quiet count never gets to five.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (quietRounds < 5 && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ProcessMessage(message);
            quietRounds = 0;
        } else {
            ++quietRounds;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

std::wstring WindowText(HWND window) {
    // Text beyond 1023 characters is cut off; the zeroed buffer gives an empty string when nothing
    // is read.
    wchar_t text[1024]{};
    GetWindowTextW(window, text, 1024);
    return text;
}

bool HasVisibleStyle(HWND window) {
    // Reads the window's own style bit; IsWindowVisible would also depend on its parents.
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

RECT ClientRectIn(HWND parent, HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    // The rectangle is passed as two points, converted from screen coordinates to the parent's
    // client area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

void TCueSpy::Play(TSoundCue cue) noexcept {
    Played.push_back(cue);
    // Grows in step with Played, so the same index describes the same cue; without a Field5 the
    // entry is false.
    Field5EnabledAt.push_back(Field5 && IsWindowEnabled(Field5));
    ++Requests;
}

int TCueSpy::TypingCues() const {
    return static_cast<int>(std::count(Played.begin(), Played.end(), scType));
}

double TFakeClock::Read() {
    ++Reads;
    return Now.load();
}

HWND WaitForErrorBox(HWND owner, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        HWND box = nullptr;
        while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
            // Every standard dialog has the class #32770, so the owner tells this box from others;
            // the inner loop goes on from the last one found.
            if (GetWindow(box, GW_OWNER) == owner && IsWindowVisible(box)) {
                return box;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return nullptr;
}

TShownBox ReadErrorBox(HWND box, HWND owner) {
    TShownBox shown;
    shown.Caption = WindowText(box);
    // The message box keeps its text in the static with id 0xFFFF.
    shown.Text = WindowText(GetDlgItem(box, 0xFFFF));
    // Holds only while the box is open, so it must be read before the box is answered.
    shown.OwnerDisabled = !IsWindowEnabled(owner);
    return shown;
}

void TWin32WindowTest::SetUp() {
    // Seven seconds past noon: leaving field 5 before any lesson then finds whole seconds.
    TFakeClock::Now = 0.5 + 7.0 / 86400.0;
    // The clock is static, and reads from an earlier test would otherwise be counted here.
    TFakeClock::Reads = 0;
    SetTimeOfDaySource(&TFakeClock::Read);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Form1 = std::make_unique<TForm1>(instance);
    Form2 = std::make_unique<TForm2>(instance, Form1->Handle());
    Form1->SetInfoWindow(Form2.get());
    Cues.Field5 = C("Edit5");
    SetSoundPlayer(&Cues);
    Form1->ShowCentred();
    // SendInput goes to the foreground window, so no key may be sent before the form is there.
    ASSERT_TRUE(PumpUntil([this] { return GetForegroundWindow() == Form1->Handle(); }));
    PumpInput();
    ASSERT_EQ(GetFocus(), C("Edit1"));
}

void TWin32WindowTest::TearDown() {
    // The spy is detached before the forms go, and the clock stays until both are gone. Form2 was
    // built on Form1's handle and so is destroyed first.
    SetSoundPlayer(nullptr);
    Form2.reset();
    Form1.reset();
    SetTimeOfDaySource(nullptr);
    PumpInput();
}

HWND TWin32WindowTest::Field(int n) const {
    // Fields are numbered from 1: field 3 is entry 2.
    return C(Design::ControlOf(Design::Fields.at(static_cast<std::size_t>(n - 1))).Name);
}

void TWin32WindowTest::StartFirstLesson() {
    SetFocus(C("ComboBox1"));
    PressKey(VK_DOWN);
    PumpInput();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(SendMessageW(C("ComboBox1"), CB_GETCURSEL, 0, 0), 0);
    ASSERT_EQ(GetFocus(), C("Edit1"));
}

void TWin32WindowTest::TypeAs(int count) {
    TypeText(std::wstring(static_cast<std::size_t>(count), L'a'));
    PumpInput();
}

TShownBox TWin32WindowTest::TypeAsIntoErrorBox(int count) {
    return IntoErrorBox([&] { TypeAs(count); });
}

TShownBox TWin32WindowTest::IntoErrorBox(const std::function<void()>& act) {
    TShownBox shown;
    {
        // The watcher must be running before act(), which may not return until the box is
        // answered. The end of this block joins the thread, so shown outlives it. If no box comes,
        // the wait below gives up after 5 s, but the join lasts until the watcher's own 10 s are
        // over.
        TModalWatcher watcher([&] {
            HWND box = WaitForErrorBox(Form1->Handle());
            if (box) {
                shown = ReadErrorBox(box, Form1->Handle());
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
        });
        act();
        EXPECT_TRUE(PumpUntil([&] {
            return !shown.Text.empty() && IsWindowEnabled(Form1->Handle());
        })) << "no error box answered";
    }
    PumpInput();
    return shown;
}

bool TWin32WindowTest::ActivateAnotherWindowAndBack() {
    HWND other = CreateWindowExW(0, L"STATIC", L"outra", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 160, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    // Works because this thread created the window; SetActiveWindow does not reach windows of
    // other threads.
    SetActiveWindow(other);
    const bool away = PumpUntil([other] {
        return GetActiveWindow() == other && GetForegroundWindow() == other &&
               GetFocus() == other;
    });
    SetForegroundWindow(Form1->Handle());
    SetActiveWindow(Form1->Handle());
    const bool back = PumpUntil([this] { return GetActiveWindow() == Form1->Handle(); });
    PumpInput();
    // Destroyed only after the wait for the form's activation; destroying a window that is still
    // active would let the system choose the next one.
    DestroyWindow(other);
    PumpInput();
    return away && back;
}
