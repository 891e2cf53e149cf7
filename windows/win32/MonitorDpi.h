#pragma once

// The pixels per inch of the monitor a window is on. Windows tells them, and sizes a window's
// frame for them, only from Windows 10 1607 on; the calls are looked up when the program runs, so
// that it still starts on older systems, which get the system's pixels per inch instead.

#include <windows.h>

// The per-monitor calls, or nullptr where this Windows lacks them.
struct TDpiCalls {
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* AdjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

// The calls this Windows offers, looked up once.
const TDpiCalls& SystemDpiCalls();

// The pixels per inch of the monitor window is on; the system's where Windows cannot say.
int WindowDpi(HWND window, const TDpiCalls& calls = SystemDpiCalls());

// Widens a client rectangle to the window rectangle whose frame is drawn at dpi; where Windows
// cannot size a frame for a monitor, at the system's pixels per inch.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi,
                            const TDpiCalls& calls = SystemDpiCalls());
