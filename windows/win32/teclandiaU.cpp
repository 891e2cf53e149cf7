#include "teclandiaU.h"

#include "Accessibility.h"
#include "Centring.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "ExerciseResult.h"
#include "Lessons.h"
#include "Text.h"
#include "Unit2.h"
#include "Utf.h"
#include "Win32Platform.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdlib>

namespace {

// Posted when the selector's list has closed on an entry.
constexpr UINT WM_SELECTOR_CLOSED = WM_APP + 1;
// Posted when a restore from the minimised state may have finished.
constexpr UINT WM_RESTORE_FOCUS = WM_APP + 2;

// Fixed size, system menu and minimise only.
constexpr DWORD Form1Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

bool HasVisibleStyle(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Whether a restore by the window manager leaves the keys going to no window. Wine 10 applies
// the manager's restore only after the manager has offered the keyboard, which the still
// minimised window then declines: the window looks active and focused, and no key reaches it
// until it is clicked. Windows, Wine 8 and later Wine releases (which judge the window by the
// state the manager gave it) hand the keyboard over with the restore.
bool RestoreLeavesKeyboardElsewhere() {
    using TVersion = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto version = ntdll ? reinterpret_cast<TVersion>(reinterpret_cast<void*>(
                                     GetProcAddress(ntdll, "wine_get_version")))
                               : nullptr;
    if (!version) {
        return false;
    }
    static const bool leaves = std::atoi(version()) == 10;
    return leaves;
}

} // namespace

TForm1::TForm1(HINSTANCE instance, int dpi) {
    CreateFormWindow(instance, L"TForm1", Design::Form1, Form1Style, nullptr, dpi);
    Edit1 = Controls.Handle(Design::mwEdit1);
    Label1 = Controls.Handle(Design::mwLabel1);
    Button1 = Controls.Handle(Design::mwButton1);
    Edit2 = Controls.Handle(Design::mwEdit2);
    ComboBox1 = Controls.Handle(Design::mwComboBox1);
    Label2 = Controls.Handle(Design::mwLabel2);
    Edit3 = Controls.Handle(Design::mwEdit3);
    Label4 = Controls.Handle(Design::mwLabel4);
    Label5 = Controls.Handle(Design::mwLabel5);
    Edit4 = Controls.Handle(Design::mwEdit4);
    Edit5 = Controls.Handle(Design::mwEdit5);
    Label8 = Controls.Handle(Design::mwLabel8);
    StatusBar1 = Controls.Handle(Design::mwStatusBar1);
    Button2 = Controls.Handle(Design::mwButton2);
    Label3 = Controls.Handle(Design::mwLabel3);
    SetUpFields();
    SetUpSelector();
    SetResultVisible(false);
    ReadRegionalSeparators();
}

TForm1::~TForm1() {
    if (Window) {
        DestroyWindow(Window);
    }
}

void TForm1::SetUpFields() {
    for (int n = 1; n <= LineCount; ++n) {
        HWND field = Field(n);
        // The field reports each character before it is applied, and field 5 its exit.
        TTypingField& typing = TypingFields.at(static_cast<std::size_t>(n - 1));
        typing.Attach(field);
        typing.OnKeyPress = [this, n] { EditKeyPress(n); };
        typing.OnError = [this](const std::exception& error) {
            ReportHandlerError(error, GetFocus());
        };
        if (n == LineCount) {
            typing.OnExit = [this] { Edit5Exit(GetFocus()); };
        }
        const Design::TControl& design = *Controls.FromHandle(field)->Design;
        SetAccessibleName(field, Utf16(design.AccessibleName));
    }
    // The model line is read as what it shows, whichever lesson that is.
    SetAccessibleNameFromText(Label2);
}

void TForm1::SetUpSelector() {
    for (std::string_view entry : SelectorEntryTexts()) {
        SendMessageW(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(entry).c_str()));
    }
    SendMessageW(ComboBox1, CB_SETMINVISIBLE, Design::SelectorVisibleEntries, 0);
    // The text part has no length limit either.
    SendMessageW(ComboBox1, CB_LIMITTEXT, 0, 0);
    SendMessageW(ComboBox1, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const Design::TControl& design = Design::ControlOf(Design::mwComboBox1);
    SetWindowTextW(ComboBox1, Utf16(design.Text).c_str());
    const std::wstring name = Utf16(design.AccessibleName);
    SetAccessibleName(ComboBox1, name);
    // The focus is in the selector's text part, which a screen reader then asks first.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (GetComboBoxInfo(ComboBox1, &parts) && parts.hwndItem) {
        SetAccessibleName(parts.hwndItem, name);
    }
}

HWND TForm1::Field(int n) const {
    const std::array<HWND, LineCount> fields{Edit1, Edit2, Edit3, Edit4, Edit5};
    return fields.at(static_cast<std::size_t>(n - 1));
}

void TForm1::ShowCentred() {
    RECT outer;
    GetWindowRect(Window, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // The primary screen's top-left is the origin of the screen coordinates.
    const Design::TOffset at = Design::CentredOffset(GetSystemMetrics(SM_CXSCREEN),
                                                     GetSystemMetrics(SM_CYSCREEN), width, height);
    SetWindowPos(Window, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
    SetActiveWindow(Window);
    const std::vector<HWND> stops = Controls.TabStops();
    if (!stops.empty()) {
        SetFocus(stops.front());
    }
}

// ---- Window messages ---------------------------------------------------------------------------

LRESULT TForm1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETTINGCHANGE:
        OnSettingChange(lParam);
        return Default(message, wParam, lParam);
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
        return 0;
    case WM_SYSCOMMAND:
        // The minimise button and the window manager come this way, with the focus still here.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            OnMinimising();
        }
        return Default(message, wParam, lParam);
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            OnMinimising();
        } else if (FocusToRestore) {
            PostMessageW(Window, WM_RESTORE_FOCUS, 0, 0);
        }
        return Default(message, wParam, lParam);
    case WM_RESTORE_FOCUS:
        OnRestoreFocus();
        return 0;
    case WM_SELECTOR_CLOSED:
        OnSelectorClosed();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

void TForm1::OnCommand(int id, int code, HWND from) {
    // A control's notification names the control: every key's text change comes this way, and
    // GetDlgItem lists the window's children, a trip to the server under Wine.
    HWND control = from ? from : GetDlgItem(Window, id);
    if (control == ComboBox1) {
        OnSelectorChange(code);
    } else if (control == Button1 && code == BN_CLICKED) {
        Button1Click();
    } else if (control == Button2 && code == BN_CLICKED) {
        Button2Click();
    }
}

void TForm1::OnSelectorChange(int code) {
    switch (code) {
    case CBN_SELCHANGE:
    case CBN_EDITCHANGE:
        ComboBox1Change();
        break;
    case CBN_SELENDOK:
        // The selection change, if any, comes around this notification; look once both are done.
        PostMessageW(Window, WM_SELECTOR_CLOSED, 0, 0);
        break;
    default:
        break;
    }
}

void TForm1::OnSelectorClosed() {
    // A list closed on an entry that was never reported as a change (typed text, then the list
    // opened and closed on the entry matching it).
    if (SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0) != ReportedSelectorIndex) {
        ComboBox1Change();
    }
}

void TForm1::OnActivate(bool active, bool minimised) {
    HWND focus = GetFocus();
    const bool focusInside = focus && (focus == Window || IsChild(Window, focus));
    if (!active) {
        // A minimised window has lost its focus already; what it had was noted then.
        if (focusInside || !FocusToRestore) {
            FocusWhenInactive = focusInside ? focus : nullptr;
        }
        return;
    }
    if (minimised || FocusToRestore) {
        // Restoring: Windows puts the focus on the window itself before the restore is done.
        // It is handed back once the restore has finished.
        if (!minimised) {
            PostMessageW(Window, WM_RESTORE_FOCUS, 0, 0);
        }
        return;
    }
    // Windows would put the focus on the window itself; it goes back where it was, or on the
    // first control of the tab order. A focus already set inside (by the error box's report,
    // say) stays.
    if (focusInside) {
        return;
    }
    GiveFocusBack();
}

void TForm1::OnMinimising() {
    HWND focus = GetFocus();
    if (focus && (focus == Window || IsChild(Window, focus))) {
        FocusWhenInactive = focus;
    }
    FocusToRestore = true;
}

void TForm1::OnRestoreFocus() {
    if (!FocusToRestore || IsIconic(Window) || GetActiveWindow() != Window) {
        return;
    }
    FocusToRestore = false;
    // Only where Windows left it: on the window itself, or nowhere.
    HWND focus = GetFocus();
    if (!focus || focus == Window) {
        GiveFocusBack();
    }
    if (RestoreLeavesKeyboardElsewhere()) {
        // Shown anew, the window is handed the keyboard by the window manager once more, now
        // that it can take it; the focus comes back to the same control through the activation.
        ShowWindow(Window, SW_HIDE);
        ShowWindow(Window, SW_SHOW);
    }
}

void TForm1::GiveFocusBack() {
    HWND previous = FocusWhenInactive;
    if (previous &&
        (previous == Window || (IsWindowEnabled(previous) && IsChild(Window, previous)))) {
        SetFocus(previous);
        return;
    }
    const std::vector<HWND> stops = Controls.TabStops();
    if (!stops.empty()) {
        SetFocus(stops.front());
    }
}

void TForm1::OnSettingChange(LPARAM area) {
    if (IsRegionalSettingChange(area)) {
        ReadRegionalSeparators();
    }
}

void TForm1::OnDestroy() {
    if (EndsApplication) {
        PostQuitMessage(0);
    }
}

bool TForm1::PreTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    switch (message.wParam) {
    case VK_RETURN: {
        // Enter presses the button that holds the focus, and no other.
        HWND focused = FocusedControl();
        if (focused == Button1 || focused == Button2) {
            SendMessageW(focused, BM_CLICK, 0, 0);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TForm1::ReportHandlerError(const std::exception& error, HWND focusAfter) {
    ReportError(Window, Controls.TabStops(), focusAfter, error);
}

// ---- Control events
// ------------------------------------------------------------------------------

void TForm1::ComboBox1Change() {
    const auto index = static_cast<std::int32_t>(SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0));
    ReportedSelectorIndex = index;
    HWND previous = GetFocus();
    try {
        StartLesson(ExerciseState, *this, index);
    } catch (const std::exception& error) {
        ReportHandlerError(error, previous);
    }
}

void TForm1::EditKeyPress(int n) {
    LineKeyPress(ExerciseState, *this, n);
}

void TForm1::Edit5Exit(HWND focusGoesTo) {
    try {
        FinishExercise(ExerciseState, *this);
    } catch (const std::exception& error) {
        ReportHandlerError(error, focusGoesTo);
    }
}

void TForm1::Button1Click() {
    PostMessageW(Window, WM_CLOSE, 0, 0);
}

void TForm1::Button2Click() {
    HWND previous = GetFocus();
    if (!Form2 && MakeInfoWindow) {
        Form2 = MakeInfoWindow();
    }
    if (Form2) {
        Form2->ShowModal();
    }
    RestoreFocus(Window, Controls.TabStops(), previous);
}

// ---- TExerciseView
// ---------------------------------------------------------------------------------

void TForm1::SetModelLine(std::string_view text) {
    Controls.SetLabelText(Label2, text);
    // A screen reader reads the line to copy when a field takes the focus.
    const std::wstring line = Utf16(text);
    for (int n = 1; n <= LineCount; ++n) {
        SetAccessibleDescription(Field(n), line);
    }
}

void TForm1::ClearLine(int n) {
    HWND field = Field(n);
    SetWindowTextW(field, L"");
    // Ctrl+Z cannot bring back an earlier lesson's text.
    SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
}

void TForm1::SetLineEnabled(int n, bool enabled) {
    HWND field = Field(n);
    if (!enabled && GetFocus() == field) {
        // The window takes the focus itself; left to itself, Windows would leave the focus on no
        // window at all. Field 5's exit runs here, once the focus has moved, before the lock.
        SetFocus(Window);
        if (n == LineCount) {
            Edit5Exit(Window);
        }
    }
    EnableWindow(field, enabled ? TRUE : FALSE);
}

void TForm1::FocusLine(int n) {
    HWND field = Field(n);
    // SetFocus on a disabled window fails silently; the exercise expects the error.
    if (!IsWindowEnabled(field) || !HasVisibleStyle(field)) {
        throw TExerciseError(ErrCannotFocus);
    }
    FocusAsByTab(field);
}

std::int32_t TForm1::LineLength(int n) {
    HWND field = Field(n);
    const int units = GetWindowTextLengthW(field);
    if (units == 0) {
        return 0;
    }
    // Windows' wide characters are UTF-16 units.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    std::u16string text(static_cast<std::size_t>(units) + 1, u'\0');
    const int got = GetWindowTextW(field, reinterpret_cast<wchar_t*>(text.data()), units + 1);
    return CharacterCount(
        std::u16string_view(text.data(), static_cast<std::size_t>(std::max(got, 0))));
}

void TForm1::SetStatusMessage(std::string_view text) {
    SendMessageW(StatusBar1, SB_SETTEXTW, Design::MessagePanel,
                 reinterpret_cast<LPARAM>(Utf16(text).c_str()));
}

void TForm1::SetElapsedText(std::string_view text) {
    Controls.SetLabelText(Label1, text);
}

void TForm1::SetRateText(std::string_view text) {
    Controls.SetLabelText(Label4, text);
}

void TForm1::SetResultVisible(bool visible) {
    for (const char* name : Design::ResultLabels) {
        ShowWindow(Controls.Handle(name), visible ? SW_SHOWNA : SW_HIDE);
    }
}
