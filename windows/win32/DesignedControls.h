#pragma once

// Builds a window's controls by walking its design, scaled to the density of the window's monitor.

#include "Design.h"

#include <string_view>
#include <vector>
#include <windows.h>

// Design pixels (96 per inch) to device pixels at dpi.
inline int Scaled(int designPixels, int dpi) {
    return MulDiv(designPixels, dpi, Design::DesignDpi);
}

// The pixels per inch of the primary screen, as this process sees them.
int ScreenDpi();

// The font at dpi, in the face drawn crisp there, fewerPixels smaller than the design's.
HFONT MakeFont(const Design::TFont& font, int dpi, int fewerPixels = 0);

struct TBuiltControl {
    const Design::TControl* Design;
    HWND Handle;
    HFONT Font; // owned here; nullptr for the status bar, which keeps the system's font
};

// Control ids: the position in the design plus this, so that the id names the design entry.
inline constexpr int FirstControlId = 100;

// The controls of one window. Child controls are created on parent (or, for controls that lie on
// a panel, on the panel, which forwards their notifications to parent).
class TDesignedControls {
public:
    TDesignedControls() = default;
    TDesignedControls(const TDesignedControls&) = delete;
    TDesignedControls& operator=(const TDesignedControls&) = delete;
    ~TDesignedControls();

    void Create(const Design::TForm& form, HWND parent, int dpi);
    // Places every control, and gives it its font, at dpi: at creation and whenever the window
    // moves to a monitor of another density.
    void Layout(int dpi);

    HWND Handle(std::string_view name) const;
    // The control built from the design row id names; nullptr for a row of another window.
    HWND Handle(Design::TControlId id) const;
    const TBuiltControl* FromHandle(HWND control) const;
    const std::vector<TBuiltControl>& All() const { return Controls; }
    HFONT WindowFont() const { return FormFont; }
    int Dpi() const { return DpiValue; }

    // Sets a label's text and fits the label to it, keeping its left and top edges.
    void SetLabelText(HWND label, std::string_view utf8) const;

    // The controls of the tab order that can take the focus now, in order.
    std::vector<HWND> TabStops() const;

private:
    void FitLabel(const TBuiltControl& label) const;
    void FitParagraph(TBuiltControl& paragraph) const;
    int ParagraphHeight(const TBuiltControl& paragraph, int width) const;

    const Design::TForm* Form = nullptr;
    std::vector<TBuiltControl> Controls;
    HFONT FormFont = nullptr;
    int DpiValue = Design::DesignDpi;
};

// The panel class: a raised 1-pixel bevel that hands its children's notifications to its parent.
void RegisterPanelClass(HINSTANCE instance);
inline constexpr const wchar_t* PanelClassName = L"TPanel";

// The colour a label's design names, or the system's window-text colour.
COLORREF TextColourOf(const Design::TControl& control);
