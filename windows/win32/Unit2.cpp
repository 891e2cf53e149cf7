#include "Unit2.h"

#include "Utf.h"

#include <algorithm>
#include <cwctype>

namespace {

// Fixed size, system menu and close only.
constexpr DWORD Form2Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// The close picture: a bold cross in the button's text colour. Drawn here rather than taken from
// the caption buttons, whose symbol font Wine may lack.
void DrawCloseGlyph(HDC dc, const RECT& bounds, int dpi) {
    const int margin = Scaled(Design::CloseGlyphMargin, dpi);
    HPEN pen =
        CreatePen(PS_SOLID, Scaled(Design::CloseGlyphStroke, dpi), GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, bounds.left + margin, bounds.top + margin, nullptr);
    LineTo(dc, bounds.right - margin, bounds.bottom - margin);
    MoveToEx(dc, bounds.right - margin - 1, bounds.top + margin, nullptr);
    LineTo(dc, bounds.left + margin - 1, bounds.bottom - margin);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

TForm2::TForm2(HINSTANCE instance, HWND owner, int dpi) : Owner(owner) {
    RegisterPanelClass(instance);
    CreateFormWindow(instance, L"TForm2", Design::Form2, Form2Style, owner, dpi);
    Panel1 = Controls.Handle(Design::iwPanel1);
    BitBtn1 = Controls.Handle(Design::iwBitBtn1);
    Label1 = Controls.Handle(Design::iwLabel1);
    Label2 = Controls.Handle(Design::iwLabel2);
    Label4 = Controls.Handle(Design::iwLabel4);
    Label5 = Controls.Handle(Design::iwLabel5);
    Label3 = Controls.Handle(Design::iwLabel3);
}

TForm2::~TForm2() {
    if (Window) {
        DestroyWindow(Window);
    }
}

void TForm2::ShowModal() {
    EnableWindow(Owner, FALSE);
    if (!Placed) {
        const int dpi = Controls.Dpi();
        SetWindowPos(Window, nullptr, Scaled(Design::Form2Left, dpi), Scaled(Design::Form2Top, dpi),
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Placed = true;
    }
    Open = true;
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
    SetActiveWindow(Window);
    SetFocus(BitBtn1);
    RunMessageLoopUntil([this] { return !Open || !Window; });
    Open = false;
    // The owner first, so that hiding this window hands the activation back to it.
    EnableWindow(Owner, TRUE);
    if (Window) {
        ShowWindow(Window, SW_HIDE);
    }
    SetActiveWindow(Owner);
}

void TForm2::BitBtn1Click() {
    SendMessageW(Window, WM_CLOSE, 0, 0);
}

LRESULT TForm2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Closing hides the window; it lives until the program ends.
        Open = false;
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(BitBtn1);
        }
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == BitBtn1 && HIWORD(wParam) == BN_CLICKED) {
            BitBtn1Click();
        }
        return 0;
    case WM_DRAWITEM:
        DrawCloseButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    default:
        return Default(message, wParam, lParam);
    }
}

bool TForm2::PreTranslate(const MSG& message) {
    // The caption's access key alone, as the button holds the focus.
    const bool key = message.message == WM_KEYDOWN &&
                     message.wParam == static_cast<WPARAM>(Design::CloseAccessKey) &&
                     GetKeyState(VK_CONTROL) >= 0;
    // With Alt, as the character it makes: the key going down passes on, so that Windows sees
    // Alt used with a key and starts no menu mode when Alt is released.
    const bool withAlt = message.message == WM_SYSCHAR &&
                         std::towupper(static_cast<std::wint_t>(message.wParam)) ==
                             static_cast<std::wint_t>(Design::CloseAccessKey);
    if (key || withAlt) {
        BitBtn1Click();
        return true;
    }
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    switch (message.wParam) {
    case VK_RETURN:
        if (FocusedControl() == BitBtn1) {
            BitBtn1Click();
        }
        return true;
    case VK_ESCAPE:
        // No cancel button: Escape closes nothing.
        return true;
    default:
        return false;
    }
}

void TForm2::DrawCloseButton(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT bounds = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawFrameControl(dc, &bounds, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

    const int dpi = Controls.Dpi();
    const int glyph = Scaled(Design::CloseGlyphSize, dpi);
    const int gap = Scaled(Design::CloseGlyphSpacing, dpi);
    const std::wstring caption = Utf16(Design::ControlOf(Design::iwBitBtn1).Text);
    HGDIOBJ oldFont = SelectObject(dc, Controls.WindowFont());
    RECT textBounds{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), -1, &textBounds, DT_CALCRECT | DT_SINGLELINE);
    const int textWidth = textBounds.right - textBounds.left;
    const int textHeight = textBounds.bottom - textBounds.top;

    // Picture and caption centred together; a pressed button shifts its face.
    const int shift = pressed ? Design::ButtonPressedShift : 0;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const int left = bounds.left + (width - (glyph + gap + textWidth)) / 2 + shift;
    RECT glyphBounds{left, bounds.top + (height - glyph) / 2 + shift, 0, 0};
    glyphBounds.right = glyphBounds.left + glyph;
    glyphBounds.bottom = glyphBounds.top + glyph;
    DrawCloseGlyph(dc, glyphBounds, dpi);

    RECT captionBounds{glyphBounds.right + gap, bounds.top + (height - textHeight) / 2 + shift, 0,
                       0};
    captionBounds.right = captionBounds.left + textWidth;
    captionBounds.bottom = captionBounds.top + textHeight;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The access key is always underlined, whether or not the keyboard has been used yet.
    DrawTextW(dc, caption.c_str(), -1, &captionBounds, DT_SINGLELINE);
    SelectObject(dc, oldFont);

    if (item.itemState & ODS_FOCUS) {
        RECT focus = bounds;
        const int inset = Scaled(Design::ButtonFocusInset, dpi);
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(dc, &focus);
    }
}
