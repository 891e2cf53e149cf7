/*
 * ReportError blocks in the message box until it is dismissed, then leaves the choice between the
 * old control and the first tab stop to RestoreFocus.
 */
#include "ErrorBox.h"

#include "ErrorText.h"
#include "Utf.h"
#include "Win32Form.h"

void ReportError(HWND window, const std::vector<HWND>& tabStops, HWND previous,
                 const std::exception& error) {
    const std::wstring text = Utf16(Design::ErrorBoxText(error.what()));
    MessageBoxW(window, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
    RestoreFocus(window, tabStops, previous);
}

void RestoreFocus(HWND window, const std::vector<HWND>& tabStops, HWND previous) {
    SetActiveWindow(window);
    // IsChild is false for window itself and for a control destroyed meanwhile, so both end at the
    // tab stops.
    if (previous && IsChild(window, previous) && IsWindowEnabled(previous) &&
        IsWindowVisible(previous)) {
        SetFocus(previous);
    } else if (!tabStops.empty()) {
        // Entered anew, not returned to: a field selects its text as on Tab.
        FocusAsByTab(tabStops.front());
    }
}
