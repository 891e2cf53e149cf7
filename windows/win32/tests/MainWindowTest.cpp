#include "Errors.h"
#include "Lessons.h"
#include "RegionalSettings.h"
#include "Utf.h"
#include "WindowTestSupport.h"

#include <commctrl.h>
#include <oleacc.h>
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

TEST_F(TWin32WindowTest, RegionalSeparatorsFollowTheSystemsAnnouncedChange) {
    // Wine keeps a time separator set this way to itself (GetLocaleInfo goes on reporting the
    // one of the time format), so the change is made with the decimal separator.
    wchar_t decimal[8]{};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    EXPECT_EQ(Utf16(RegionalSeparators().Decimal), decimal);

    const std::wstring newDecimal = std::wstring(decimal) == L"," ? L"." : L",";
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, newDecimal.c_str()));
    const TRegionalSeparators unannounced = RegionalSeparators();
    SendMessageW(Form1->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    const TRegionalSeparators changed = RegionalSeparators();
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal);
    SendMessageW(Form1->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));

    EXPECT_EQ(Utf16(unannounced.Decimal), decimal);
    EXPECT_EQ(Utf16(changed.Decimal), newDecimal);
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

// Each field reads as "Linha n", then the line to copy once a lesson has started.
TEST_F(TWin32WindowTest, FieldsCarryTheirNamesForScreenReaders) {
    if (!Form1->HasAccessibleNames()) {
        GTEST_SKIP() << "this system offers no accessibility property service";
    }
    StartFirstLesson();
    const std::wstring line = Utf16(Lessons[0].Line);
    for (int n = 1; n <= LineCount; ++n) {
        IAccessible* accessible = nullptr;
        ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(Field(n), static_cast<DWORD>(OBJID_CLIENT),
                                                         IID_IAccessible,
                                                         reinterpret_cast<void**>(&accessible))));
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        BSTR description = nullptr;
        const HRESULT gotName = accessible->get_accName(self, &name);
        const HRESULT gotDescription = accessible->get_accDescription(self, &description);
        accessible->Release();
        ASSERT_TRUE(SUCCEEDED(gotName) && name);
        EXPECT_EQ(std::wstring(name), L"Linha " + std::to_wstring(n));
        SysFreeString(name);
        ASSERT_TRUE(SUCCEEDED(gotDescription) && description);
        EXPECT_EQ(std::wstring(description), line);
        SysFreeString(description);
    }
}

// At 144 and 192 pixels per inch every control keeps its designed place, scaled, and stays
// inside its window; labels and paragraphs hold their whole text.
TEST(Win32Scaling, WindowsScaleByTheDensityAndClipNothing) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        TForm1 form1(instance, dpi);
        TForm2 form2(instance, form1.Handle(), dpi);
        for (TWin32Form* form :
             {static_cast<TWin32Form*>(&form1), static_cast<TWin32Form*>(&form2)}) {
            RECT client;
            GetClientRect(form->Handle(), &client);
            for (const TBuiltControl& control : form->Designed().All()) {
                SCOPED_TRACE(control.Design->Name);
                const RECT at = ClientRectIn(form->Handle(), control.Handle);
                EXPECT_EQ(at.left, Scaled(control.Design->Bounds.Left, dpi));
                EXPECT_EQ(at.top, Scaled(control.Design->Bounds.Top, dpi));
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
