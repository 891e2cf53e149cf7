#pragma once

// The general error box: an error raised by an event handler is shown here and the program
// carries on with the next event.

#include <exception>
#include <vector>
#include <windows.h>

// Shows the error's text (full-stop rule applied) with the error icon and the application's
// title as caption, owned by window; then gives the focus back to previous.
void ReportError(HWND window, const std::vector<HWND>& tabStops, HWND previous,
                 const std::exception& error);

// Reactivates window and focuses previous if it is a control of the window that can still take
// the focus, else the first of tabStops. Windows itself would leave the focus on the window.
void RestoreFocus(HWND window, const std::vector<HWND>& tabStops, HWND previous);
