/*
 * Answers density questions through user32 functions looked up by name at run time. SystemDpiCalls
 * fills one table on first use; WindowDpi and AdjustWindowRectForDpi each test the pointer they
 * need and otherwise take the system-wide route.
 */
#include "MonitorDpi.h"

#include "DesignedControls.h"

namespace {

template <typename TCall> TCall LookUp(HMODULE module, const char* name) {
    if (!module) {
        return nullptr;
    }
    // A cast through the generic procedure type keeps the compiler's cast check quiet.
    return reinterpret_cast<TCall>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

const TDpiCalls& SystemDpiCalls() {
    static const TDpiCalls calls = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        TDpiCalls found;
        found.GetDpiForWindow = LookUp<decltype(found.GetDpiForWindow)>(user32, "GetDpiForWindow");
        found.AdjustWindowRectExForDpi =
            LookUp<decltype(found.AdjustWindowRectExForDpi)>(user32, "AdjustWindowRectExForDpi");
        return found;
    }();
    return calls;
}

int WindowDpi(HWND window, const TDpiCalls& calls) {
    if (calls.GetDpiForWindow && window) {
        const UINT dpi = calls.GetDpiForWindow(window);
        // GetDpiForWindow gives 0 for an invalid window handle, which then falls through to
        // ScreenDpi.
        if (dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    return ScreenDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi,
                            const TDpiCalls& calls) {
    // A call that is present but fails also falls through to AdjustWindowRectEx. FALSE means no
    // menu bar is allowed for.
    if (calls.AdjustWindowRectExForDpi &&
        calls.AdjustWindowRectExForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        return;
    }
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}
