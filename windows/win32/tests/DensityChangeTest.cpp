// A window moved to a monitor of another density, or a density changed while the program runs:
// Windows sends WM_DPICHANGED, which Wine never does, so the tests send it as Windows would.

#include "MonitorDpi.h"
#include "WindowTestSupport.h"

#include <commctrl.h>
#include <cstdlib>

namespace {

// The rectangle Windows suggests: the window rectangle scaled by new/old around its top-left.
RECT SuggestedRect(HWND window, int oldDpi, int newDpi) {
    RECT outer;
    GetWindowRect(window, &outer);
    return {outer.left, outer.top,
            outer.left + MulDiv(outer.right - outer.left, newDpi, oldDpi),
            outer.top + MulDiv(outer.bottom - outer.top, newDpi, oldDpi)};
}

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    GetObjectW(handle, sizeof font, &font);
    return font;
}

// Everything a window must hold at dpi: the client area of its design, its controls inside it,
// the status bar whole along the bottom, each font at its scaled pixel height.
void ExpectLaidOutAt(const TWin32Form& form, const Design::TForm& design, int dpi) {
    EXPECT_EQ(form.Designed().Dpi(), dpi);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_NEAR(client.right, design.ClientWidth * dpi / 96.0, 1);
    EXPECT_NEAR(client.bottom, design.ClientHeight * dpi / 96.0, 1);
    for (const TBuiltControl& control : form.Designed().All()) {
        SCOPED_TRACE(control.Design->Name);
        const RECT at = ClientRectIn(form.Handle(), control.Handle);
        EXPECT_GE(at.left, 0);
        EXPECT_GE(at.top, 0);
        EXPECT_LE(at.right, client.right);
        // A drop-down selector's height includes its list, which may open past the window.
        if (control.Design->Kind != Design::ckComboBox) {
            EXPECT_LE(at.bottom, client.bottom);
        }
        EXPECT_NEAR(at.left, control.Design->Bounds.Left * dpi / 96.0, 1);
        EXPECT_NEAR(at.top, control.Design->Bounds.Top * dpi / 96.0, 1);
        if (control.Design->Kind == Design::ckStatusBar) {
            EXPECT_EQ(at.bottom, client.bottom);
            EXPECT_NEAR(at.right - at.left, client.right, 1);
            EXPECT_NEAR(at.bottom - at.top, control.Design->Bounds.Height * dpi / 96.0, 1);
            int edges[2]{};
            ASSERT_EQ(SendMessageW(control.Handle, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)),
                      2);
            EXPECT_NEAR(edges[0], Design::StatusPanels[0].Width * dpi / 96.0, 1);
            continue;
        }
        if (control.Design->Kind == Design::ckPanel) {
            continue; // it draws no text
        }
        const Design::TFont& designed =
            control.Design->Font ? *control.Design->Font : Design::WindowFont;
        const int height = -FontOf(control.Handle).lfHeight;
        // A paragraph may take a font up to two pixels smaller to keep its designed lines.
        const int spare = control.Design->Kind == Design::ckParagraph ? 2 : 0;
        EXPECT_LE(height, Scaled(designed.PixelHeight, dpi));
        EXPECT_GE(height, Scaled(designed.PixelHeight, dpi) - spare);
    }
}

} // namespace

// Both windows go through the densities a user meets moving between a laptop's screen and
// external monitors, and come back: every step lays them out afresh, and typing still counts.
TEST_F(TWin32WindowTest, BothWindowsFollowAChangeOfDensity) {
    const struct {
        TWin32Form* Form;
        const Design::TForm* Design;
    } windows[] = {{Form1.get(), &Design::Form1}, {Form2.get(), &Design::Form2}};
    int dpi = Form1->Designed().Dpi();
    ASSERT_EQ(dpi, 96) << "the steps below start at the design's density";
    for (int next : {144, 192, 120, 96}) {
        SCOPED_TRACE(next);
        for (const auto& window : windows) {
            SCOPED_TRACE(window.Design->Name);
            const RECT suggested = SuggestedRect(window.Form->Handle(), dpi, next);
            SendMessageW(window.Form->Handle(), WM_DPICHANGED, MAKEWPARAM(next, next),
                         reinterpret_cast<LPARAM>(&suggested));
            ExpectLaidOutAt(*window.Form, *window.Design, next);
            RECT outer;
            GetWindowRect(window.Form->Handle(), &outer);
            EXPECT_EQ(outer.left, suggested.left);
            EXPECT_EQ(outer.top, suggested.top);
        }
        dpi = next;

        const int before = Cues.TypingCues();
        SetFocus(C("Edit1"));
        TypeAs(2);
        EXPECT_EQ(Cues.TypingCues() - before, 2);
        EXPECT_EQ(Form1->Exercise().LineCounts[0], GetWindowTextLengthW(C("Edit1")) - 1);
    }
}

// Where Windows lacks the per-monitor calls, the program falls back to the system's density and
// the frame it draws for it.
TEST(Win32Density, WithoutThePerMonitorCallsTheSystemDensityServes) {
    const TDpiCalls none;
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowDpi(window, none), ScreenDpi());
    DestroyWindow(window);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT fallback{0, 0, 649, 374};
    AdjustWindowRectForDpi(fallback, style, 0, 192, none);
    RECT system{0, 0, 649, 374};
    AdjustWindowRectEx(&system, style, FALSE, 0);
    EXPECT_EQ(fallback.left, system.left);
    EXPECT_EQ(fallback.top, system.top);
    EXPECT_EQ(fallback.right, system.right);
    EXPECT_EQ(fallback.bottom, system.bottom);
}
