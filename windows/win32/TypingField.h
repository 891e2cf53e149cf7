#pragma once

// One of the five typing fields: an edit control, subclassed. It tells its owner about every
// typed character before the character is applied, and about losing the focus to another control
// of its window.

#include <windows.h>

#include <exception>
#include <functional>

// Whether a message that reaches the field is a typed character the exercise counts: every
// character the keyboard delivers (letters, Backspace, Enter, Escape, Ctrl+letter). Tab and
// Ctrl+Tab never get this far: the window uses them up.
bool IsLineKeyEvent(UINT message, WPARAM character);
// Alt+letter types nothing here, though the edit control would let Windows beep and look for a
// menu; Alt+Space still opens the system menu.
bool IsSwallowedKey(UINT message, WPARAM character);

class TTypingField {
public:
    TTypingField() = default;
    TTypingField(const TTypingField&) = delete;
    TTypingField& operator=(const TTypingField&) = delete;

    // Subclasses the edit control; the control is destroyed before this object.
    void Attach(HWND edit);
    HWND Handle() const { return Edit; }

    // Raised once per typed character, before it reaches the field. If it throws, OnError gets
    // the error and the character is dropped.
    std::function<void()> OnKeyPress;
    std::function<void(const std::exception&)> OnError;
    // Raised when the focus has moved to another control of the window, once that move has
    // finished (no window may be shown while it is going on). Not when another window takes the
    // focus, nor when Windows puts it on the window itself.
    std::function<void()> OnExit;

private:
    static LRESULT CALLBACK Proc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR field);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND Edit = nullptr;
};
