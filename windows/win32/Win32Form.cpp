#include "Win32Form.h"

#include "MonitorDpi.h"
#include "TeclandiaResources.h"
#include "Utf.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// The form windows of this thread and their objects. A table, not the window procedure, tells a
// form's window: whatever subclasses the window leaves it alone. Not a window property either:
// the table is read for every message, and under Wine every GetPropW is a trip to the server.
// A window's messages all come to the thread that made it, so each thread keeps its own.
struct TFormWindow {
    HWND Window;
    TWin32Form* Form;
};
thread_local std::vector<TFormWindow> FormWindows;

TWin32Form* FormOf(HWND window) {
    for (const TFormWindow& entry : FormWindows) {
        if (entry.Window == window) {
            return entry.Form;
        }
    }
    return nullptr;
}

void ForgetFormWindow(HWND window) {
    std::erase_if(FormWindows,
                  [window](const TFormWindow& entry) { return entry.Window == window; });
}

} // namespace

TWin32Form* TWin32Form::Owning(HWND window) {
    if (!window) {
        return nullptr;
    }
    // Popups the selector opens are not inside the form; keys never go to them anyway.
    HWND root = GetAncestor(window, GA_ROOT);
    return root ? FormOf(root) : nullptr;
}

void TWin32Form::CreateFormWindow(HINSTANCE instance, const wchar_t* className,
                                  const Design::TForm& form, DWORD style, HWND owner, int dpi) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(instance, className, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &TWin32Form::Proc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TECLANDIA));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = className;
        RegisterClassExW(&windowClass);
    }
    FormDesign = &form;
    FrameStyle = style;
    CreateWindowExW(0, className, Utf16(form.Caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                    0, 0, owner, nullptr, instance, this);
    if (dpi == DpiOfMonitor) {
        dpi = WindowDpi(Window);
    }
    SizeClientForDpi(dpi);
    Controls.Create(form, Window, dpi);
}

void TWin32Form::SizeClientForDpi(int dpi) {
    const int width = Scaled(FormDesign->ClientWidth, dpi);
    const int height = Scaled(FormDesign->ClientHeight, dpi);
    RECT outer{0, 0, width, height};
    AdjustWindowRectForDpi(outer, FrameStyle, 0, dpi);
    // The size limits follow before the window is sized, or they would hold it at the old size.
    OuterSize = {outer.right - outer.left, outer.bottom - outer.top};
    SetWindowPos(Window, nullptr, 0, 0, OuterSize.cx, OuterSize.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Where the frame drawn is not the one asked about (a system that sizes frames for one
    // density only), the client area is put right by what it missed.
    RECT client;
    GetClientRect(Window, &client);
    const int missingWidth = width - client.right;
    const int missingHeight = height - client.bottom;
    if (missingWidth != 0 || missingHeight != 0) {
        OuterSize.cx += missingWidth;
        OuterSize.cy += missingHeight;
        SetWindowPos(Window, nullptr, 0, 0, OuterSize.cx, OuterSize.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWin32Form::OnDpiChanged(int dpi, const RECT& suggested) {
    // Windows suggests where the window goes on the new monitor; its size is the design's at the
    // new density, which the frame of that monitor then surrounds.
    SetWindowPos(Window, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SizeClientForDpi(dpi);
    Controls.Layout(dpi);
    InvalidateRect(Window, nullptr, TRUE);
}

LRESULT CALLBACK TWin32Form::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWin32Form* form = FormOf(window);
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        form = static_cast<TWin32Form*>(create->lpCreateParams);
        try {
            FormWindows.push_back({window, form});
        } catch (const std::bad_alloc&) {
            return FALSE; // out of memory: the window is not made
        }
        form->Window = window;
    }
    if (!form) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_GETMINMAXINFO && form->OuterSize.cx > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {form->OuterSize.cx, form->OuterSize.cy};
        limits->ptMaxTrackSize = limits->ptMinTrackSize;
        limits->ptMaxSize = limits->ptMinTrackSize;
        return 0;
    }
    if (message == WM_DPICHANGED && lParam) {
        form->OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    const LRESULT result = form->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ForgetFormWindow(window);
        form->Window = nullptr;
    }
    return result;
}

LRESULT TWin32Form::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(Window, message, wParam, lParam);
}

HWND TWin32Form::FocusedControl() const {
    HWND focus = GetFocus();
    for (const TBuiltControl& control : Controls.All()) {
        if (focus && (control.Handle == focus || IsChild(control.Handle, focus))) {
            // The panel holds the other controls; it never holds the focus itself.
            if (control.Design->Kind != Design::ckPanel) {
                return control.Handle;
            }
        }
    }
    return nullptr;
}

void FocusAsByTab(HWND control) {
    SetFocus(control);
    wchar_t className[16]{};
    GetClassNameW(control, className, 16);
    if (lstrcmpiW(className, L"EDIT") == 0) {
        SendMessageW(control, EM_SETSEL, 0, -1);
    } else if (lstrcmpiW(className, L"COMBOBOX") == 0) {
        SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

void TWin32Form::MoveFocus(bool backward) {
    const std::vector<HWND> stops = Controls.TabStops();
    if (stops.empty()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    const auto at = std::find(stops.begin(), stops.end(), FocusedControl());
    std::ptrdiff_t next;
    if (at == stops.end()) {
        next = backward ? count - 1 : 0;
    } else {
        next = ((at - stops.begin()) + (backward ? count - 1 : 1)) % count;
    }
    FocusAsByTab(stops[static_cast<std::size_t>(next)]);
}

bool TWin32Form::MoveFocusOnTab(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) {
        return false;
    }
    if (GetKeyState(VK_CONTROL) >= 0) {
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
    }
    return true;
}

void TWin32Form::ShowCuesOnKeyboardUse(const MSG& message) {
    const bool tab = message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
                     GetKeyState(VK_CONTROL) >= 0;
    // Alt as it goes down, not again while it is held.
    const bool alt = message.message == WM_SYSKEYDOWN && message.wParam == VK_MENU &&
                     (message.lParam & (1 << 30)) == 0;
    if (tab || alt) {
        SendMessageW(Window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                     0);
    }
}

LRESULT TWin32Form::ColourStatic(HDC dc, HWND control) {
    const TBuiltControl* built = Controls.FromHandle(control);
    if (!built ||
        (built->Design->Kind != Design::ckLabel && built->Design->Kind != Design::ckParagraph)) {
        return Default(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control));
    }
    SetTextColor(dc, TextColourOf(*built->Design));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void ProcessMessage(MSG& message) {
    TWin32Form* form = TWin32Form::Owning(message.hwnd);
    if (form) {
        form->ShowCuesOnKeyboardUse(message);
        if (form->MoveFocusOnTab(message) || form->PreTranslate(message)) {
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int RunMessageLoop(const std::function<void()>& onFirstIdle) {
    MSG message;
    if (onFirstIdle) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return static_cast<int>(message.wParam);
            }
            ProcessMessage(message);
        }
        onFirstIdle();
    }
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            return 1;
        }
        ProcessMessage(message);
    }
    return static_cast<int>(message.wParam);
}

std::wstring ApplicationTitle() {
    wchar_t path[MAX_PATH]{};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}
