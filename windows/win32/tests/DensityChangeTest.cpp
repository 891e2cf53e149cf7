// A window moved to a monitor of another density, or a density changed while the program runs:
// Windows sends WM_DPICHANGED, which Wine never does, so the tests send it as Windows would.

#include "MonitorDpi.h"
#include "Utf.h"
#include "WindowTestSupport.h"

#include <commctrl.h>
#include <string_view>
#include <utility>

namespace {

// The rectangle Windows suggests: the window rectangle scaled by new/old around its top-left.
RECT SuggestedRect(HWND window, int oldDpi, int newDpi) {
    RECT outer;
    GetWindowRect(window, &outer);
    return {outer.left, outer.top, outer.left + MulDiv(outer.right - outer.left, newDpi, oldDpi),
            outer.top + MulDiv(outer.bottom - outer.top, newDpi, oldDpi)};
}

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    GetObjectW(handle, sizeof font, &font);
    return font;
}

// The lines a paragraph shows: its height over the line height of its font.
int LinesShown(HWND paragraph) {
    HDC dc = GetDC(paragraph);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(paragraph, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(paragraph, dc);
    RECT bounds;
    GetClientRect(paragraph, &bounds);
    return bounds.bottom / metrics.tmHeight;
}

// The information window's paragraphs take this many lines, in the design as at every density.
const std::pair<const char*, int> DesignedLines[] = {{"Label1", 3}, {"Label2", 5}};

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
        const LOGFONTW font = FontOf(control.Handle);
        EXPECT_EQ(Utf16(Design::FaceAt(designed, dpi)), font.lfFaceName);
        const int height = -font.lfHeight;
        // A paragraph may take a font up to two pixels smaller to keep its designed lines.
        const int spare = control.Design->Kind == Design::ckParagraph ? 2 : 0;
        EXPECT_LE(height, Scaled(designed.PixelHeight, dpi));
        EXPECT_GE(height, Scaled(designed.PixelHeight, dpi) - spare);
        for (const auto& [name, lines] : DesignedLines) {
            if (control.Design->Kind == Design::ckParagraph &&
                name == std::string_view(control.Design->Name)) {
                EXPECT_EQ(LinesShown(control.Handle), lines);
            }
        }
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

namespace {

struct TFontCase {
    int Dpi;
    bool OnInfoWindow;
    const char* Name;
    const wchar_t* Face;
    int PixelHeight; // the em height the font is asked for
};

// Written out by hand: the window face is the bitmap one at the design's density and its
// TrueType twin above it; other faces stay; heights grow by half and double, half a pixel up.
// clang-format off
const TFontCase FontCases[] = {
    {96, false, "Edit1", L"Arial", 16},            {96, false, "Label5", L"MS Sans Serif", 13},
    {96, false, "Button1", L"MS Sans Serif", 11},  {96, false, "ComboBox1", L"MS Sans Serif", 11},
    {96, false, "Label8", L"Arial", 13},           {96, true, "BitBtn1", L"MS Sans Serif", 11},
    {96, true, "Label4", L"MS Sans Serif", 11},
    {144, false, "Edit1", L"Arial", 24},           {144, false, "Label5", L"Microsoft Sans Serif", 20},
    {144, false, "Button1", L"Microsoft Sans Serif", 17},
    {144, false, "ComboBox1", L"Microsoft Sans Serif", 17},
    {144, false, "Label8", L"Arial", 20},          {144, true, "BitBtn1", L"Microsoft Sans Serif", 17},
    {144, true, "Label4", L"Microsoft Sans Serif", 17},
    {192, false, "Edit1", L"Arial", 32},           {192, false, "Label5", L"Microsoft Sans Serif", 26},
    {192, false, "Button1", L"Microsoft Sans Serif", 22},
    {192, false, "ComboBox1", L"Microsoft Sans Serif", 22},
    {192, false, "Label8", L"Arial", 26},          {192, true, "BitBtn1", L"Microsoft Sans Serif", 22},
    {192, true, "Label4", L"Microsoft Sans Serif", 22},
};
// clang-format on

} // namespace

// Text stays crisp at every density: each control gets its face and height, and the paragraphs
// of the information window keep their designed lines, three and five.
TEST(Win32Density, EachControlGetsTheFaceDrawnCrispAtItsDensity) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        TForm1 form1(instance, dpi);
        TForm2 form2(instance, form1.Handle(), dpi);
        for (const TFontCase& c : FontCases) {
            if (c.Dpi != dpi) {
                continue;
            }
            SCOPED_TRACE(c.Name);
            const LOGFONTW font =
                FontOf(c.OnInfoWindow ? form2.Control(c.Name) : form1.Control(c.Name));
            EXPECT_STREQ(font.lfFaceName, c.Face);
            EXPECT_EQ(font.lfHeight, -c.PixelHeight);
        }
        for (const auto& [name, lines] : DesignedLines) {
            SCOPED_TRACE(name);
            const LOGFONTW font = FontOf(form2.Control(name));
            EXPECT_STREQ(font.lfFaceName, dpi > 96 ? L"Microsoft Sans Serif" : L"MS Sans Serif");
            EXPECT_EQ(LinesShown(form2.Control(name)), lines);
        }
    }
}
