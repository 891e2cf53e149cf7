/*
 * Turns a form's design data into Win32 child windows and keeps them in place, sized and with the
 * right fonts at a given screen density. Create makes one window per design entry and ends in
 * Layout, which can run again for another density: it replaces the fonts, scales the bounds and
 * then fits labels and paragraphs to their text. The built controls point back into the design, so
 * the form must outlive them. Fonts belong to this object, which deletes them when they are
 * replaced and in its destructor. The lookups and TabStops read what Create recorded.
 */
#include "DesignedControls.h"

#include "Utf.h"

#include <commctrl.h>
#include <cstdint>

namespace {

struct TCreation {
    const wchar_t* ClassName;
    DWORD Style;
    DWORD ExStyle;
};

// The style bits here are joined in Create with WS_CHILD and, if the design says so, WS_VISIBLE. A
// kind outside the cases becomes a plain static control.
TCreation CreationOf(Design::TControlKind kind) {
    switch (kind) {
    case Design::ckField:
        // No length limit of its own: the lock at a full line belongs to the exercise.
        return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case Design::ckLabel:
        // One line, never broken: a long word would otherwise lose its last letter.
        return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case Design::ckParagraph:
        return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case Design::ckButton:
        return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case Design::ckCloseButton:
        // Drawn by its window: the stock close picture left of the caption.
        return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};
    case Design::ckComboBox:
        return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    case Design::ckStatusBar:
        // Placed by the design, not docked by the control; no size grip on a fixed window.
        return {STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0};
    case Design::ckPanel:
        return {PanelClassName, 0, 0};
    }
    return {L"STATIC", 0, 0};
}

// The buffer has one place more than the reported length, for the terminator: 5 characters need 6.
// The text is then cut to what was really copied, as the reported length may be larger than that.
std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // BeginPaint also marks the area as drawn; without the pair of calls Windows would keep
        // sending WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT bounds;
        GetClientRect(window, &bounds);
        DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The controls on the panel belong to the window the panel fills.
        return SendMessageW(GetParent(window), message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

// The vertical density of the whole screen, or the design's own density if the device reports
// none, so the result is above zero whenever DesignDpi is.
int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : Design::DesignDpi;
}

// The caller owns the font and must delete it. A negative height asks for the height of the
// characters rather than of the line cell, so 16 scaled pixels with fewerPixels 1 give -15.
// fewerPixels is taken off after scaling, in screen pixels.
HFONT MakeFont(const Design::TFont& font, int dpi, int fewerPixels) {
    return CreateFontW(-(Scaled(font.PixelHeight, dpi) - fewerPixels), 0, 0, 0,
                       font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, Utf16(Design::FaceAt(font, dpi)).c_str());
}

COLORREF TextColourOf(const Design::TControl& control) {
    if (!control.Colour) {
        return GetSysColor(COLOR_WINDOWTEXT);
    }
    return RGB(control.Colour->Red, control.Colour->Green, control.Colour->Blue);
}

void RegisterPanelClass(HINSTANCE instance) {
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // A system colour serves as a class brush as its index plus one, which keeps index 0 apart
    // from no brush.
    panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panel.lpszClassName = PanelClassName;
    RegisterClassExW(&panel); // a second registration fails harmlessly
}

// Only fonts are freed here; the windows are not destroyed. A control without a font of its own
// has a null Font and draws with FormFont, which is deleted once.
TDesignedControls::~TDesignedControls() {
    for (const TBuiltControl& control : Controls) {
        if (control.Font) {
            DeleteObject(control.Font);
        }
    }
    if (FormFont) {
        DeleteObject(FormFont);
    }
}

// The panel class must be registered before a form with a panel is created.
void TDesignedControls::Create(const Design::TForm& form, HWND parent, int dpi) {
    Form = &form;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND onto = parent;
    // Ids follow the order of the design list: the third control gets FirstControlId + 2.
    int id = FirstControlId;
    for (const Design::TControl& design : form.Controls) {
        const TCreation creation = CreationOf(design.Kind);
        DWORD style = WS_CHILD | creation.Style;
        if (design.InitiallyVisible) {
            style |= WS_VISIBLE;
        }
        // Placed and given its font by Layout below.
        HWND handle = CreateWindowExW(
            creation.ExStyle, creation.ClassName, Utf16(design.Text).c_str(), style, 0, 0, 0, 0,
            onto, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), instance, nullptr);
        ++id;
        Controls.push_back({&design, handle, nullptr});
        if (design.Kind == Design::ckField) {
            // Zero stands for the largest limit the edit control allows, not for an empty field.
            SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);
        } else if (design.Kind == Design::ckStatusBar) {
            for (std::size_t i = 0; i < Design::StatusPanels.size(); ++i) {
                SendMessageW(handle, SB_SETTEXTW, i,
                             reinterpret_cast<LPARAM>(Utf16(Design::StatusPanels[i].Text).c_str()));
            }
        } else if (design.Kind == Design::ckPanel) {
            // Controls listed after a panel become its children, so the order of the design list
            // decides the parent and their bounds count from the panel's corner.
            onto = handle;
        }
    }
    Layout(dpi);
}

void TDesignedControls::Layout(int dpi) {
    // Set before the loop, because FitParagraph scales with DpiValue.
    DpiValue = dpi;
    // The old fonts go once every control holds its new one.
    std::vector<HFONT> oldFonts;
    // Null on the first layout; the loop at the end skips nulls.
    oldFonts.push_back(FormFont);
    FormFont = MakeFont(Design::WindowFont, dpi);
    for (TBuiltControl& control : Controls) {
        const Design::TControl& design = *control.Design;
        // Edges are scaled, not sizes, so that neighbours and the window's edge still meet.
        const Design::TRect& b = design.Bounds;
        // If a left of 10 scales to 13 and a right edge of 20 to 25, the width is 12, and a
        // neighbour that starts at 20 starts at 25 as well.
        const int left = Scaled(b.Left, dpi);
        const int top = Scaled(b.Top, dpi);
        const int width = Scaled(b.Left + b.Width, dpi) - left;
        int height = Scaled(b.Top + b.Height, dpi) - top;
        if (design.Kind == Design::ckComboBox) {
            // The height of a drop-down combo box includes its opened list.
            height += Scaled(Design::SelectorVisibleEntries * Design::WindowFont.PixelHeight +
                                 Design::SelectorListFrame,
                             dpi);
        }
        oldFonts.push_back(control.Font);
        control.Font = design.Font ? MakeFont(*design.Font, dpi) : nullptr;
        if (design.Kind != Design::ckStatusBar) {
            SendMessageW(control.Handle, WM_SETFONT,
                         reinterpret_cast<WPARAM>(control.Font ? control.Font : FormFont), TRUE);
        }
        // Comes before the fitting below, which changes only the size and keeps this position.
        SetWindowPos(control.Handle, nullptr, left, top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        switch (design.Kind) {
        case Design::ckLabel:
            FitLabel(control);
            break;
        case Design::ckParagraph:
            FitParagraph(control);
            break;
        case Design::ckStatusBar: {
            int edges[Design::StatusPanels.size()];
            int right = 0;
            for (std::size_t i = 0; i < Design::StatusPanels.size(); ++i) {
                const int panelWidth = Design::StatusPanels[i].Width;
                right += Scaled(panelWidth, dpi);
                // Each part is given by its right edge, and -1 stretches it to the end of the bar.
                // Scaled widths of 100, 50 and 0 give the edges 100, 150 and -1.
                edges[i] = panelWidth == 0 ? -1 : right;
            }
            SendMessageW(control.Handle, SB_SETPARTS, Design::StatusPanels.size(),
                         reinterpret_cast<LPARAM>(edges));
            break;
        }
        default:
            break;
        }
    }
    for (HFONT font : oldFonts) {
        if (font) {
            DeleteObject(font);
        }
    }
}

// The first control of that name, or null if there is none.
HWND TDesignedControls::Handle(std::string_view name) const {
    for (const TBuiltControl& control : Controls) {
        if (name == control.Design->Name) {
            return control.Handle;
        }
    }
    return nullptr;
}

// Compares addresses, not names: it finds a control only if the form passed to Create holds the
// very design entries that ControlOf refers to.
HWND TDesignedControls::Handle(Design::TControlId id) const {
    const Design::TControl* design = &Design::ControlOf(id);
    for (const TBuiltControl& control : Controls) {
        if (control.Design == design) {
            return control.Handle;
        }
    }
    return nullptr;
}

const TBuiltControl* TDesignedControls::FromHandle(HWND window) const {
    for (const TBuiltControl& control : Controls) {
        if (control.Handle == window) {
            return &control;
        }
    }
    return nullptr;
}

// Needs the label's current font and text, so it runs after both are set. An empty label is
// measured with a space, which keeps the height of a line, and gets width 0.
void TDesignedControls::FitLabel(const TBuiltControl& label) const {
    const std::wstring text = TextOf(label.Handle);
    HDC dc = GetDC(label.Handle);
    HGDIOBJ old = SelectObject(dc, label.Font ? label.Font : FormFont);
    // Measured the way the label draws its text.
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(),
              text.empty() ? 1 : static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(label.Handle, dc);
    // Wine's label cuts into a last letter that fits only to the pixel: half a letter to spare,
    // on the face colour, where it shows nothing.
    const int spare = metrics.tmAveCharWidth / 2;
    // A text 50 pixels wide with an average letter of 7 gives a width of 53.
    SetWindowPos(label.Handle, nullptr, 0, 0, text.empty() ? 0 : bounds.right + spare,
                 bounds.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The height the text takes when wrapped at the given width, with the font the paragraph has now.
// DT_CALCRECT only measures and draws nothing.
int TDesignedControls::ParagraphHeight(const TBuiltControl& paragraph, int width) const {
    const std::wstring text = TextOf(paragraph.Handle);
    HDC dc = GetDC(paragraph.Handle);
    HGDIOBJ old = SelectObject(dc, paragraph.Font ? paragraph.Font : FormFont);
    RECT bounds{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(paragraph.Handle, dc);
    return bounds.bottom;
}

void TDesignedControls::FitParagraph(TBuiltControl& paragraph) const {
    const Design::TRect& designBounds = paragraph.Design->Bounds;
    const int width = Scaled(designBounds.Width, DpiValue);
    const int designedHeight = Scaled(designBounds.Height, DpiValue);
    int height = ParagraphHeight(paragraph, width);
    // Glyph widths do not grow exactly with the density, so a paragraph can wrap into one line
    // more than designed and run into the control below it. It then gets its font up to two
    // pixels smaller, which brings back the designed lines.
    const Design::TFont& font =
        paragraph.Design->Font ? *paragraph.Design->Font : Design::WindowFont;
    // Each try starts from the designed size: a 16 pixel font is tried at 15, then at 14. If the
    // text is still too tall after that, the paragraph takes the height it needs rather than lose
    // lines.
    for (int less = 1; height > designedHeight && less <= 2; ++less) {
        HFONT replacement = MakeFont(font, DpiValue, less);
        SendMessageW(paragraph.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(replacement), TRUE);
        // Only now that the label no longer draws with it.
        if (paragraph.Font) {
            DeleteObject(paragraph.Font);
        }
        // Recorded as the paragraph's own font even where it used FormFont before, so the next
        // Layout or the destructor deletes it. The shared FormFont stays untouched for the other
        // controls.
        paragraph.Font = replacement;
        height = ParagraphHeight(paragraph, width);
    }
    SetWindowPos(paragraph.Handle, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// For one-line labels, whose width follows the new text. A window that is not among the built
// controls gets the text but keeps its size.
void TDesignedControls::SetLabelText(HWND label, std::string_view utf8) const {
    SetWindowTextW(label, Utf16(utf8).c_str());
    if (const TBuiltControl* control = FromHandle(label)) {
        FitLabel(*control);
    }
}

// Needs Create to have run, since it reads Form. The order is the design's TabOrder, and names
// without a control are left out.
std::vector<HWND> TDesignedControls::TabStops() const {
    std::vector<HWND> stops;
    for (const char* name : Form->TabOrder) {
        HWND control = Handle(name);
        // The style bit tells of the control alone; IsWindowVisible would also ask its parents and
        // leave the list empty while the window is still hidden.
        if (control && IsWindowEnabled(control) &&
            (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE)) {
            stops.push_back(control);
        }
    }
    return stops;
}
