#pragma once

// What both windows share: the window procedure that finds its form object, the key handling a
// form does before a message is translated, and the message loop that runs it.

#include "DesignedControls.h"

#include <functional>
#include <windows.h>

// Gives a control the focus as Tab does: a text control gets its whole text selected. Also how
// FocusLine and the fallback after an error box enter a field.
void FocusAsByTab(HWND control);

// Asks a window to take the density of the monitor it opens on.
inline constexpr int DpiOfMonitor = 0;

class TWin32Form {
public:
    virtual ~TWin32Form() = default;
    TWin32Form(const TWin32Form&) = delete;
    TWin32Form& operator=(const TWin32Form&) = delete;

    HWND Handle() const { return Window; }
    const TDesignedControls& Designed() const { return Controls; }

    // Keys that the window acts on before translation (Enter on a button...). True when the
    // message is used up and must be neither translated nor dispatched.
    virtual bool PreTranslate(const MSG& message) = 0;
    // Tab and Shift+Tab, the same for every window: moves the focus and uses the key up.
    // Ctrl+Tab is no Tab: it moves nothing and types nothing.
    bool MoveFocusOnTab(const MSG& message);
    // Tab, Shift+Tab and Alt show the focus rectangle and the access keys' underlines, which
    // Windows hides until the keyboard is used, as the dialog manager does for a dialog.
    void ShowCuesOnKeyboardUse(const MSG& message);

    // The form of the window that holds a window (itself or any control in it); nullptr if none.
    static TWin32Form* Owning(HWND window);

protected:
    TWin32Form() = default;

    // Registers the class once and creates the hidden window with a client area of the design's
    // size at dpi (DpiOfMonitor: that of the monitor the window opens on). The window procedure
    // then calls WindowProc.
    void CreateFormWindow(HINSTANCE instance, const wchar_t* className, const Design::TForm& form,
                          DWORD style, HWND owner, int dpi);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    // Tab and Shift+Tab through the tab order, both wrapping around; locked controls are
    // skipped. From no control, forward starts at the first and backward at the last.
    void MoveFocus(bool backward);
    // The control of the tab order that holds the focus (also through the selector's text part).
    HWND FocusedControl() const;

    // Label colours on the face colour; other controls keep the system's.
    LRESULT ColourStatic(HDC dc, HWND control);

    HWND Window = nullptr;
    const Design::TForm* FormDesign = nullptr;
    DWORD FrameStyle = 0;
    TDesignedControls Controls;
    // The window's fixed outer size; Windows would otherwise cut a window larger than the screen
    // (192 pixels per inch on a small screen) down to the screen's size and clip its controls.
    SIZE OuterSize{0, 0};

private:
    // Outer size for a client area of the design's size at dpi, then that size.
    void SizeClientForDpi(int dpi);
    // WM_DPICHANGED: the window moved to a monitor of another density, or the density changed.
    void OnDpiChanged(int dpi, const RECT& suggested);

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// One message through its form's key handling, then translation and dispatch.
void ProcessMessage(MSG& message);

// Runs until WM_QUIT and returns its exit code. onFirstIdle runs once, the first time the queue
// is empty: after the shown windows' first paint, for work that can wait until they are on screen.
int RunMessageLoop(const std::function<void()>& onFirstIdle = {});

// Runs until done() holds or WM_QUIT arrives (which is put back for the outer loop). Returns
// false on WM_QUIT.
template <typename TDone> bool RunMessageLoopUntil(TDone done) {
    MSG message;
    while (!done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got == -1) {
            return false;
        }
        ProcessMessage(message);
    }
    return true;
}

// The application's title: the program file's name without its extension.
std::wstring ApplicationTitle();
