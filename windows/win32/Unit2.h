#pragma once

// The information window in plain Win32: what happens during an exercise, the web address, a
// credit line and a place-and-date line. Shown modally by the main window; it only closes itself.

#include "Win32Form.h"

class TForm2 final : public TWin32Form {
public:
    // Created hidden, owned by the main window.
    TForm2(HINSTANCE instance, HWND owner, int dpi = DpiOfMonitor);
    ~TForm2() override;

    // Disables the owner, shows this window (at the designed place the first time, afterwards
    // where it was left) and runs the events until it is closed; then hides it and enables the
    // owner again. The caller puts its focus back.
    void ShowModal();
    bool IsOpen() const { return Open; }

    HWND Control(std::string_view name) const { return Controls.Handle(name); }

    void BitBtn1Click();

    bool PreTranslate(const MSG& message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawCloseButton(const DRAWITEMSTRUCT& item) const;

    // The controls, in the order of the design.
    HWND Panel1 = nullptr;
    HWND BitBtn1 = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label4 = nullptr;
    HWND Label5 = nullptr;
    HWND Label3 = nullptr;

    HWND Owner;
    bool Open = false;
    bool Placed = false;
};
