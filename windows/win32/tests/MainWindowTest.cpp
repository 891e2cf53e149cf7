#include "Errors.h"
#include "Lessons.h"
#include "RegionalSettings.h"
#include "Utf.h"
#include "WindowTestSupport.h"

#include <algorithm>
#include <commctrl.h>
#include <iterator>
#include <string>

namespace {

struct TKeyCase {
    const char* Name;
    const wchar_t* Before; // text in field 1 before the key, caret at its end
    std::function<void()> Keys;
    int Counted;          // key events the exercise sees
    const wchar_t* After; // text in field 1 afterwards
};

} // namespace

// Which keys count as typed characters, and what reaches the field.
TEST_F(TWin32WindowTest, KeysCountAsTheKeyboardDeliversCharacters) {
    const TKeyCase cases[] = {
        {"letter", L"", [] { PressKey('A'); }, 1, L"a"},
        {"shifted letter", L"", [] { PressKey('A', {VK_SHIFT}); }, 1, L"A"},
        {"accented letter", L"", [] { TypeText(L"é"); }, 1, L"é"},
        {"space", L"x", [] { PressKey(VK_SPACE); }, 1, L"x "},
        {"backspace", L"ab", [] { PressKey(VK_BACK); }, 1, L"a"},
        {"enter", L"ab", [] { PressKey(VK_RETURN); }, 1, L"ab"},
        {"escape", L"ab", [] { PressKey(VK_ESCAPE); }, 1, L"ab"},
        {"ctrl+letter", L"ab", [] { PressKey('B', {VK_CONTROL}); }, 1, L"ab"},
        {"delete", L"ab",
         [] {
             PressKey(VK_HOME);
             PressKey(VK_DELETE);
         },
         0, L"b"},
        {"arrows, home, end", L"ab",
         [] {
             PressKey(VK_LEFT);
             PressKey(VK_RIGHT);
             PressKey(VK_HOME);
             PressKey(VK_END);
         },
         0, L"ab"},
        {"function key", L"ab", [] { PressKey(VK_F2); }, 0, L"ab"},
        {"alt+letter", L"ab", [] { PressKey('Q', {VK_MENU}); }, 0, L"ab"},
        // No Tab: the focus stays.
        {"ctrl+tab", L"ab", [] { PressKey(VK_TAB, {VK_CONTROL}); }, 0, L"ab"},
    };
    HWND edit1 = C("Edit1");
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetWindowTextW(edit1, c.Before);
        SetFocus(edit1);
        SendMessageW(edit1, EM_SETSEL, 0x7fffffff, 0x7fffffff);
        PumpInput();
        const int before = Cues.TypingCues();
        c.Keys();
        PumpInput();
        EXPECT_EQ(Cues.TypingCues() - before, c.Counted);
        EXPECT_EQ(WindowText(edit1), c.After);
        EXPECT_EQ(GetFocus(), edit1);
    }
}

TEST_F(TWin32WindowTest, TabMovesThroughTheTabOrderBothWaysAndCountsNothing) {
    const char* const forward[] = {"Button1", "Edit2", "ComboBox1", "Edit3",
                                   "Edit4",   "Edit5", "Button2",   "Edit1"};
    for (const char* name : forward) {
        PressKey(VK_TAB);
        PumpInput();
        EXPECT_EQ(GetFocus() == C(name) || IsChild(C(name), GetFocus()), true) << name;
    }
    PressKey(VK_TAB, {VK_SHIFT});
    PumpInput();
    EXPECT_EQ(GetFocus(), C("Button2"));
    EXPECT_EQ(Cues.TypingCues(), 0);
    EXPECT_EQ(WindowText(C("Edit1")), L"");
}

namespace {

// The changes of the keyboard cues' state the main window is asked for, as they reach it.
struct TCueStateChanges {
    static inline HWND Window = nullptr;
    static inline std::vector<WPARAM> Seen;

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->hwnd == Window && sent->message == WM_CHANGEUISTATE) {
            Seen.push_back(sent->wParam);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

} // namespace

// Windows hides the focus rectangle and the access keys' underlines until the keyboard is used.
// Tab, Shift+Tab and Alt show both, as in a dialog; other keys, Ctrl+Tab among them, do not.
TEST_F(TWin32WindowTest, TabAndAltShowTheKeyboardCues) {
    const WPARAM showBoth = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL);
    const struct {
        const char* Name;
        std::function<void()> Keys;
        bool Shows;
    } cases[] = {
        {"letter", [] { PressKey('A'); }, false},
        {"ctrl+tab", [] { PressKey(VK_TAB, {VK_CONTROL}); }, false},
        {"tab", [] { PressKey(VK_TAB); }, true},
        {"shift+tab", [] { PressKey(VK_TAB, {VK_SHIFT}); }, true},
        {"alt+letter", [] { PressKey('Q', {VK_MENU}); }, true},
    };
    TCueStateChanges::Window = Form1->Handle();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &TCueStateChanges::Hook, nullptr,
                                   GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCueStateChanges::Seen.clear();
        c.Keys();
        PumpInput();
        const auto& seen = TCueStateChanges::Seen;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), showBoth) > 0, c.Shows);
    }
    UnhookWindowsHookEx(hook);
}

TEST_F(TWin32WindowTest, EnterInAFieldPressesNoButtonAndEnterOnAButtonDoes) {
    PressKey(VK_RETURN);
    PumpInput();
    EXPECT_TRUE(IsWindow(Form1->Handle()));
    EXPECT_FALSE(Form2->IsOpen());
    // From field 1, Tab reaches "Sair"; Enter there closes the window.
    PressKey(VK_TAB);
    PressKey(VK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return Form1->Handle() == nullptr; }));
}

namespace {

LRESULT CALLBACK PassingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

// Something that subclasses the window (an accessibility tool, a test) takes none of its keys
// away: Tab still moves the focus and Enter still presses the button holding it.
TEST_F(TWin32WindowTest, SubclassedWindowKeepsItsKeys) {
    HWND window = Form1->Handle();
    ASSERT_TRUE(SetWindowSubclass(window, &PassingSubclass, 1, 0));
    PressKey(VK_TAB);
    PumpInput();
    EXPECT_EQ(GetFocus(), C("Button1"));
    EXPECT_EQ(Cues.TypingCues(), 0);
    PressKey(VK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return Form1->Handle() == nullptr; }));
}

TEST_F(TWin32WindowTest, TypingWithoutALessonCountsInField1) {
    TypeText(L"ab");
    PumpInput();
    EXPECT_EQ(Cues.Requests, 2);
    EXPECT_EQ(Form1->Exercise().LineCounts[0], 1);
}

// A full exercise: each full line locks and hands the cursor on; field 5's lock runs the
// result inside the lock, and the 55th character still lands in the locked field.
TEST_F(TWin32WindowTest, FullExerciseLocksEachLineAndFinishesInsideTheLastLock) {
    StartFirstLesson();
    EXPECT_EQ(WindowText(C("Label2")), Utf16(Lessons[0].Line));
    const double start = TFakeClock::Now;
    for (int n = 1; n <= LineCount; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(GetFocus(), Field(n));
        if (n == LineCount) {
            TFakeClock::Now = start + 30.0 / 86400.0;
        }
        TypeAs(LockLength + 1);
        EXPECT_FALSE(IsWindowEnabled(Field(n)));
        EXPECT_EQ(GetWindowTextLengthW(Field(n)), LockLength + 1);
    }
    EXPECT_EQ(Cues.Requests, LineCount * (LockLength + 1) + 1);
    // The feedback cue came while field 5 was still unlocked: inside SetLineEnabled.
    ASSERT_FALSE(Cues.Field5EnabledAt.empty());
    EXPECT_TRUE(Cues.Field5EnabledAt.back());
    EXPECT_NE(Cues.Played.back(), scType);
    EXPECT_EQ(GetFocus(), Form1->Handle());
    EXPECT_TRUE(HasVisibleStyle(C("Label1")));
    EXPECT_EQ(WindowText(C("Label1")), L"00:30");

    // Afterwards keys reach no field, and Tab goes to "Sair", the first control left.
    const int requests = Cues.Requests;
    TypeAs(3);
    EXPECT_EQ(Cues.Requests, requests);
    PressKey(VK_TAB);
    PumpInput();
    EXPECT_EQ(GetFocus(), C("Button1"));
    // With every field locked, Tab cycles through "Sair", the selector and "Informações".
    const char* const locked[] = {"ComboBox1", "Button2", "Button1"};
    for (const char* name : locked) {
        PressKey(VK_TAB);
        PumpInput();
        EXPECT_TRUE(GetFocus() == C(name) || IsChild(C(name), GetFocus())) << name;
    }
}

TEST_F(TWin32WindowTest, TabOutOfField5FinishesTheExercise) {
    StartFirstLesson();
    SetFocus(Field(5));
    TypeAs(10);
    TFakeClock::Now = TFakeClock::Now + 65.0 / 86400.0;
    PressKey(VK_TAB);
    PumpInput();
    EXPECT_EQ(GetFocus(), C("Button2"));
    EXPECT_TRUE(HasVisibleStyle(C("Label1")));
    EXPECT_EQ(WindowText(C("Label1")), L"01:05");
}

// Switching to another window and back is no exit of field 5: the focus comes back to where it
// was, the window itself included, and the exercise is not finished.
TEST_F(TWin32WindowTest, SwitchingWindowsAndBackKeepsTheFocusAndFinishesNothing) {
    StartFirstLesson();
    const struct {
        const char* Name;
        std::function<HWND()> Place; // puts the focus somewhere; returns where
    } cases[] = {
        // In this order: the focus never leaves field 5 for another control, which would finish
        // the exercise.
        {"field 3", [this] { SetFocus(Field(3)); return Field(3); }},
        {"Informações", [this] { SetFocus(C("Button2")); return C("Button2"); }},
        {"field 5 in the middle of its line",
         [this] {
             SetFocus(Field(5));
             TypeAs(10);
             return Field(5);
         }},
        {"the window itself, field 5 having locked",
         [this] {
             SetWindowTextW(Field(5), L"");
             TypeAs(LockLength + 1);
             return Form1->Handle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Ten seconds on: a result wrongly worked out during the switch would show, not fail.
        TFakeClock::Now = TFakeClock::Now + 10.0 / 86400.0;
        const HWND focus = c.Place();
        PumpInput();
        ASSERT_EQ(GetFocus(), focus);
        const int reads = TFakeClock::Reads;
        const int requests = Cues.Requests;
        const bool resultShown = HasVisibleStyle(C("Label1"));

        ASSERT_TRUE(ActivateAnotherWindowAndBack());

        EXPECT_EQ(GetFocus(), focus);
        EXPECT_EQ(TFakeClock::Reads, reads) << "the exercise was finished";
        EXPECT_EQ(Cues.Requests, requests);
        EXPECT_EQ(HasVisibleStyle(C("Label1")), resultShown);
    }
    // The lock of the last case finished the exercise, 40 s after the start, before the switch.
    EXPECT_FALSE(IsWindowEnabled(Field(5)));
    EXPECT_EQ(WindowText(C("Label1")), L"00:40");
}

// Minimising and restoring is a switch away and back too. Windows takes the focus away while it
// minimises and puts it on the window itself when the restore starts; the focus comes back to the
// control that had it once the restore has finished, and the next key lands and counts.
TEST_F(TWin32WindowTest, MinimisingAndRestoringKeepsTheFocusAndFinishesNothing) {
    StartFirstLesson();
    const struct {
        const char* Name;
        std::function<void(HWND)> Minimise, Restore;
    } ways[] = {
        // The minimise button and the window manager; the taskbar and the window manager.
        {"system commands",
         [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
         [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"ShowWindow",
         [](HWND w) { ShowWindow(w, SW_MINIMIZE); },
         [](HWND w) {
             ShowWindow(w, SW_RESTORE);
             SetForegroundWindow(w);
         }},
    };
    const struct {
        const char* Name;
        std::function<HWND()> Place; // puts the focus somewhere; returns where
    } places[] = {
        {"field 3", [this] { SetFocus(Field(3)); return Field(3); }},
        {"the selector", [this] { SetFocus(C("ComboBox1")); return GetFocus(); }},
        {"Informações", [this] { SetFocus(C("Button2")); return C("Button2"); }},
        {"field 5 in the middle of its line", [this] { SetFocus(Field(5)); return Field(5); }},
    };
    HWND window = Form1->Handle();
    // In this order: the focus never leaves field 5 for another control, which would finish the
    // exercise.
    for (const auto& place : places) {
        SCOPED_TRACE(place.Name);
        for (const auto& way : ways) {
            SCOPED_TRACE(way.Name);
            TFakeClock::Now = TFakeClock::Now + 10.0 / 86400.0;
            const HWND focus = place.Place();
            PumpInput();
            ASSERT_EQ(GetFocus(), focus);
            const int reads = TFakeClock::Reads;

            way.Minimise(window);
            ASSERT_TRUE(PumpUntil([window] { return IsIconic(window) != FALSE; }));
            PumpInput();
            way.Restore(window);
            ASSERT_TRUE(PumpUntil([window] {
                return !IsIconic(window) && GetActiveWindow() == window;
            }));
            PumpInput();

            EXPECT_EQ(GetFocus(), focus);
            EXPECT_EQ(TFakeClock::Reads, reads) << "the exercise was finished";
            EXPECT_FALSE(HasVisibleStyle(C("Label1")));
            // The next key lands and counts.
            if (focus == Field(5)) {
                const int length = GetWindowTextLengthW(focus);
                const int typed = Cues.TypingCues();
                TypeAs(1);
                EXPECT_EQ(GetWindowTextLengthW(focus), length + 1);
                EXPECT_EQ(Cues.TypingCues(), typed + 1);
            }
        }
    }
}

// The selector's three ways of changing each start exactly one lesson, with the index it shows.
TEST_F(TWin32WindowTest, SelectorChangesStartOneLessonEach) {
    HWND combo = C("ComboBox1");
    EXPECT_EQ(WindowText(combo), L"Aulas");

    // Typing: no entry selected, no lesson shown, and the focus moves to field 1.
    SetFocus(combo);
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    PressKey('7');
    PumpInput();
    EXPECT_EQ(TFakeClock::Reads, 1);
    EXPECT_EQ(WindowText(combo), L"7");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(WindowText(C("Label2")), L"");
    EXPECT_EQ(GetFocus(), C("Edit1"));

    // Back in the selector, the list opened and closed on the entry matching the typed text:
    // no selection change is reported, only the closing.
    SetFocus(combo);
    PressKey(VK_DOWN, {VK_MENU});
    PumpInput();
    PressKey(VK_RETURN);
    PumpInput();
    EXPECT_EQ(TFakeClock::Reads, 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 6);
    EXPECT_EQ(WindowText(C("Label2")), Utf16(Lessons[6].Line));

    // A pick with the keyboard: the next entry.
    SetFocus(combo);
    PressKey(VK_DOWN);
    PumpInput();
    EXPECT_EQ(TFakeClock::Reads, 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 7);
    EXPECT_EQ(WindowText(C("Label2")), Utf16(Lessons[7].Line));
}

// Field 5 filled within the first second: the result cannot be computed; the box says so and
// the focus goes to the first control that can take it.
TEST_F(TWin32WindowTest, ErrorBoxShowsTheErrorAndGivesTheFocusBack) {
    StartFirstLesson();
    for (int n = 1; n < LineCount; ++n) {
        TypeAs(LockLength + 1);
    }
    const TShownBox shown = TypeAsIntoErrorBox(LockLength + 1);
    EXPECT_EQ(shown.Caption, ApplicationTitle());
    EXPECT_EQ(shown.Text, Utf16(std::string(ErrZeroDivide) + "."));
    EXPECT_TRUE(shown.OwnerDisabled);
    // Field 1 is locked, so "Sair".
    EXPECT_EQ(GetFocus(), C("Button1"));
}

namespace {

// Counts the windows created or activated while field 5 handles the loss of its focus, which
// Windows forbids: a window shown there can leave a pressed button holding the mouse.
struct TShownInFocusChange {
    static inline bool InKillFocus = false;
    static inline int Shown = 0;

    static LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR) {
        if (message != WM_KILLFOCUS) {
            return DefSubclassProc(field, message, wParam, lParam);
        }
        InKillFocus = true;
        const LRESULT result = DefSubclassProc(field, message, wParam, lParam);
        InKillFocus = false;
        return result;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (InKillFocus && (code == HCBT_CREATEWND || code == HCBT_ACTIVATE)) {
            ++Shown;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

} // namespace

// A press on "Sair" within the first second of a lesson leaves field 5: the box reports the
// error once the focus has moved, the press closes nothing, and the window goes on answering.
TEST_F(TWin32WindowTest, LeavingField5ByMouseShowsTheErrorAfterTheFocusChange) {
    StartFirstLesson();
    HWND field5 = Field(5);
    SetWindowSubclass(field5, &TShownInFocusChange::FieldProc, 1, 0);
    HHOOK hook = SetWindowsHookExW(WH_CBT, &TShownInFocusChange::Hook, nullptr,
                                   GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    TShownInFocusChange::Shown = 0;
    SetFocus(field5);
    TypeAs(2);

    const TShownBox shown = IntoErrorBox([&] { ClickControl(C("Button1")); });
    UnhookWindowsHookEx(hook);
    RemoveWindowSubclass(field5, &TShownInFocusChange::FieldProc, 1);

    EXPECT_EQ(shown.Text, Utf16(std::string(ErrZeroDivide) + "."));
    EXPECT_EQ(TShownInFocusChange::Shown, 0) << "a window was shown inside the focus change";
    ASSERT_NE(Form1->Handle(), nullptr) << "the press that raised the error closed the window";
    EXPECT_EQ(GetFocus(), C("Button1"));
    EXPECT_EQ(GetCapture(), nullptr);
    // The window answers: a key in field 1 counts, and a click on "Sair" now closes it (past the
    // double-click time, so that it is a click of its own).
    SetFocus(Field(1));
    const int typed = Cues.TypingCues();
    TypeAs(1);
    EXPECT_EQ(Cues.TypingCues(), typed + 1);
    Sleep(GetDoubleClickTime() + 50);
    ClickControl(C("Button1"));
    EXPECT_TRUE(PumpUntil([this] { return Form1->Handle() == nullptr; }));
}

// Filling field 2 while field 3 is locked: the hand-over fails, the key is dropped, and the
// focus goes to field 1, the first control that can take it, with its text selected.
TEST_F(TWin32WindowTest, FocusErrorOnTheHandOverDropsTheKey) {
    StartFirstLesson();
    TypeAs(3); // into field 1, which the focus falls back to
    SetFocus(Field(3));
    TypeAs(LockLength + 1);
    ASSERT_EQ(GetFocus(), Field(4));
    SetFocus(Field(2));
    const TShownBox shown = TypeAsIntoErrorBox(LockLength + 1);
    EXPECT_EQ(shown.Text, Utf16(std::string(ErrCannotFocus) + "."));
    EXPECT_EQ(GetWindowTextLengthW(Field(2)), LockLength);
    EXPECT_EQ(GetFocus(), Field(1));
    // Entered anew, as by Tab: its whole text is selected, so the next key replaces it.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Field(1), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

namespace {

// Sets the user's decimal separator as the control panel does, and puts it back however the test
// ends: for this process (through SetLocaleInfo, which also keeps what it has read up to date)
// and in the registry of the shared Wine prefix, where it leaves no value of the user's own that
// was not there before. CTest keeps the other tests that change or read it out of the way.
class TChangedDecimalSeparator {
public:
    explicit TChangedDecimalSeparator(const wchar_t* separator) {
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Previous, std::size(Previous));
        HadOwnValue = RegGetValueW(HKEY_CURRENT_USER, InternationalKey, L"sDecimal",
                                   RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        Changed = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator);
    }
    ~TChangedDecimalSeparator() {
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, Previous);
        if (!HadOwnValue) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, InternationalKey, L"sDecimal");
        }
    }
    TChangedDecimalSeparator(const TChangedDecimalSeparator&) = delete;
    TChangedDecimalSeparator& operator=(const TChangedDecimalSeparator&) = delete;

    bool Changed = false;

private:
    static constexpr const wchar_t* InternationalKey = L"Control Panel\\International";
    wchar_t Previous[8]{};
    bool HadOwnValue = false;
};

void AnnounceRegionalChange(HWND window) {
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
}

} // namespace

TEST_F(TWin32WindowTest, RegionalSeparatorsFollowTheSystemsAnnouncedChange) {
    // Wine keeps a time separator set this way to itself (GetLocaleInfo goes on reporting the
    // one of the time format), so the change is made with the decimal separator.
    wchar_t decimal[8]{};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    EXPECT_EQ(Utf16(RegionalSeparators().Decimal), decimal);

    const std::wstring newDecimal = std::wstring(decimal) == L"," ? L"." : L",";
    {
        TChangedDecimalSeparator change(newDecimal.c_str());
        ASSERT_TRUE(change.Changed);
        EXPECT_EQ(Utf16(RegionalSeparators().Decimal), decimal) << "read before it was announced";
        AnnounceRegionalChange(Form1->Handle());
        EXPECT_EQ(Utf16(RegionalSeparators().Decimal), newDecimal);
    }
    AnnounceRegionalChange(Form1->Handle());
    EXPECT_EQ(Utf16(RegionalSeparators().Decimal), decimal);
}

TEST_F(TWin32WindowTest, WindowsAreFoundByTheirClassesAndCaptions) {
    EXPECT_EQ(FindWindowW(L"TForm1", L"TECLANDIA"), Form1->Handle());
    EXPECT_EQ(FindWindowW(L"TForm2", L"Informações sobre o programa"), Form2->Handle());
    RECT client;
    GetClientRect(Form1->Handle(), &client);
    const int dpi = Form1->Designed().Dpi();
    EXPECT_EQ(client.right, Scaled(649, dpi));
    EXPECT_EQ(client.bottom, Scaled(374, dpi));
    wchar_t panel[64]{};
    SendMessageW(C("StatusBar1"), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(panel));
    EXPECT_STREQ(panel, L"TECLANDIA 1.0");
}

namespace {

// Where a control stands at a density: its left and top edges and, where its size is the
// design's (not fitted to its text), its right edge; -1 where that is not checked.
struct TPlacedControl {
    int Dpi;
    bool OnInfoWindow;
    const char* Name;
    int Left, Top, Right;
};

// Worked out by hand from the window layouts at 96 pixels per inch: one and a half times at 144,
// twice at 192, half a pixel rounded up.
// clang-format off
const TPlacedControl PlacedControls[] = {
    {96, false, "Edit1", 88, 64, 553},     {96, false, "ComboBox1", 16, 24, 76},
    {96, false, "Label2", 96, 24, -1},     {96, false, "Label3", 184, 240, -1},
    {96, false, "Button2", 536, 280, 633}, {96, true, "Label2", 40, 64, -1},
    {96, true, "Label4", 72, 192, -1},     {96, true, "BitBtn1", 288, 216, 363},
    {144, false, "Edit1", 132, 96, 830},   {144, false, "ComboBox1", 24, 36, 114},
    {144, false, "Label2", 144, 36, -1},   {144, false, "Label3", 276, 360, -1},
    {144, false, "Button2", 804, 420, 950},{144, true, "Label2", 60, 96, -1},
    {144, true, "Label4", 108, 288, -1},   {144, true, "BitBtn1", 432, 324, 545},
    {192, false, "Edit1", 176, 128, 1106}, {192, false, "ComboBox1", 32, 48, 152},
    {192, false, "Label2", 192, 48, -1},   {192, false, "Label3", 368, 480, -1},
    {192, false, "Button2", 1072, 560, 1266}, {192, true, "Label2", 80, 128, -1},
    {192, true, "Label4", 144, 384, -1},   {192, true, "BitBtn1", 576, 432, 726},
};
// clang-format on

} // namespace

// At 144 and 192 pixels per inch the controls keep their places, scaled, and stay inside their
// windows; labels and paragraphs hold their whole text.
TEST(Win32Scaling, WindowsScaleByTheDensityAndClipNothing) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        TForm1 form1(instance, dpi);
        TForm2 form2(instance, form1.Handle(), dpi);
        for (const TPlacedControl& placed : PlacedControls) {
            if (placed.Dpi != dpi) {
                continue;
            }
            SCOPED_TRACE(placed.Name);
            HWND window = placed.OnInfoWindow ? form2.Handle() : form1.Handle();
            HWND control = placed.OnInfoWindow ? form2.Control(placed.Name)
                                               : form1.Control(placed.Name);
            const RECT at = ClientRectIn(window, control);
            EXPECT_EQ(at.left, placed.Left);
            EXPECT_EQ(at.top, placed.Top);
            if (placed.Right >= 0) {
                EXPECT_EQ(at.right, placed.Right);
            }
        }
        for (TWin32Form* form :
             {static_cast<TWin32Form*>(&form1), static_cast<TWin32Form*>(&form2)}) {
            RECT client;
            GetClientRect(form->Handle(), &client);
            for (const TBuiltControl& control : form->Designed().All()) {
                SCOPED_TRACE(control.Design->Name);
                const RECT at = ClientRectIn(form->Handle(), control.Handle);
                EXPECT_GE(at.left, 0);
                EXPECT_GE(at.top, 0);
                EXPECT_LE(at.right, client.right);
                if (control.Design->Kind != Design::ckComboBox) {
                    EXPECT_LE(at.bottom, client.bottom);
                }
                if (control.Design->Kind == Design::ckLabel ||
                    control.Design->Kind == Design::ckParagraph) {
                    // The text drawn in the label's font fits the label.
                    const std::wstring text = WindowText(control.Handle);
                    HDC dc = GetDC(control.Handle);
                    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(
                                                       control.Handle, WM_GETFONT, 0, 0)));
                    RECT need{0, 0, at.right - at.left, 0};
                    DrawTextW(dc, text.c_str(), -1, &need,
                              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
                    SelectObject(dc, old);
                    ReleaseDC(control.Handle, dc);
                    EXPECT_LE(need.right, at.right - at.left);
                    EXPECT_LE(need.bottom, at.bottom - at.top);
                    TEXTMETRICW metrics{};
                    dc = GetDC(control.Handle);
                    old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(
                                               SendMessageW(control.Handle, WM_GETFONT, 0, 0)));
                    GetTextMetricsW(dc, &metrics);
                    SelectObject(dc, old);
                    ReleaseDC(control.Handle, dc);
                    // Fonts scale with the layout, give or take the rounding of the face's
                    // metrics; a paragraph may take a font up to two pixels smaller to keep its
                    // designed lines.
                    const Design::TFont& font =
                        control.Design->Font ? *control.Design->Font : Design::WindowFont;
                    const int em = metrics.tmHeight - metrics.tmInternalLeading;
                    const int designed = Scaled(font.PixelHeight, dpi);
                    EXPECT_LE(em, designed + 1);
                    EXPECT_GE(em, designed - (control.Design->Kind == Design::ckParagraph ? 3 : 1));
                }
            }
        }
        // The paragraphs do not run into the address below them.
        const RECT paragraph = ClientRectIn(form2.Handle(), form2.Control("Label2"));
        const RECT address = ClientRectIn(form2.Handle(), form2.Control("Label3"));
        EXPECT_LE(paragraph.bottom, address.top);
    }
}
