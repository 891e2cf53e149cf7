#include "TypingField.h"

#include <commctrl.h>

namespace {

// Posted to the field itself when the focus has left it for another control.
constexpr UINT WM_FIELD_LEFT = WM_APP + 1;

// The subclass's id on the edit control.
constexpr UINT_PTR SubclassId = 1;

} // namespace

bool IsLineKeyEvent(UINT message, WPARAM character) {
    (void)character;
    return message == WM_CHAR;
}

bool IsSwallowedKey(UINT message, WPARAM character) {
    return message == WM_SYSCHAR && character != L' ';
}

void TTypingField::Attach(HWND edit) {
    Edit = edit;
    SetWindowSubclass(edit, &TTypingField::Proc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TTypingField::Proc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR field) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, &TTypingField::Proc, id);
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    return reinterpret_cast<TTypingField*>(field)->OnMessage(message, wParam, lParam);
}

LRESULT TTypingField::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsSwallowedKey(message, wParam)) {
        return 0;
    }
    if (IsLineKeyEvent(message, wParam) && OnKeyPress) {
        try {
            OnKeyPress();
        } catch (const std::exception& error) {
            if (OnError) {
                OnError(error);
            }
            return 0;
        }
        // Passed on also when the field has just been locked: the character still lands.
        return DefSubclassProc(Edit, message, wParam, lParam);
    }
    switch (message) {
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(Edit, message, wParam, lParam);
        HWND to = reinterpret_cast<HWND>(wParam);
        // Only a move to another control of the window is an exit. Another window or program
        // taking the focus (the error box, the information window) is not, nor Windows putting
        // it on the window itself while it restores the window.
        if (OnExit && to && IsChild(GetAncestor(Edit, GA_ROOT), to)) {
            PostMessageW(Edit, WM_FIELD_LEFT, 0, 0);
        }
        return result;
    }
    case WM_FIELD_LEFT:
        OnExit();
        return 0;
    default:
        return DefSubclassProc(Edit, message, wParam, lParam);
    }
}
