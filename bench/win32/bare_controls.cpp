// The floor for start-up and memory with the main window's kinds of controls under Wine: a plain
// Win32 window of its size and caption holding five EDITs, an editable combo box of 52 entries,
// the labels, two buttons and a status bar, written the way any Win32 program would, with no
// icon, no sound and nothing of the program's own. What TECLANDIA costs beyond this is its own.

#include <string>

// The common controls header needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace {

// Closing the window reaches WM_DESTROY through the default procedure, and the quit message posted
// here ends the loop in wWinMain. Button presses go to the default too, so they do nothing.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HFONT Font(int pixels, bool bold, const wchar_t* face) {
    // A negative height asks for the character height without the internal leading; a positive one
    // would mean the whole cell and give smaller letters. The caller owns the font and must delete
    // it.
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
           int width, int height, HFONT font, DWORD exStyle = 0) {
    // WS_CHILD is added here but WS_VISIBLE is left to the caller, so a label can be made hidden.
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | style, x, y, width, height,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without a font the control keeps its own, as the status bar does. WM_SETFONT does not pass
    // on ownership, so the font must outlive the control.
    if (font) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return child;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // ICC_BAR_CLASSES registers the status bar's class, so this must come before that control is
    // made.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareControls";
    RegisterClassExW(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // 649 by 374 is the client area. The call below grows it by caption and borders and may make
    // left and top negative: a 3-pixel border gives -3 and 652, hence a width of 655.
    RECT frame{0, 0, 649, 374};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"TECLANDIA", style,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                  nullptr, nullptr, instance, nullptr);

    HFONT windowFont = Font(11, false, L"MS Sans Serif");
    HFONT arial16 = Font(16, false, L"Arial");
    HFONT arial16Bold = Font(16, true, L"Arial");
    HFONT arial13 = Font(13, false, L"Arial");
    HFONT windowFace13 = Font(13, false, L"MS Sans Serif");

    // A combo box's height includes its dropped list: 21 + 88 + 4 = 113 pixels, not just the
    // closed field.
    HWND combo = Child(window, L"COMBOBOX", L"",
                       WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 16,
                       24, 60, 21 + 8 * 11 + 4, windowFont);
    for (int lesson = 1; lesson <= 52; ++lesson) {
        const std::wstring entry = L"Aula " + std::to_wstring(lesson);
        // The box copies the string, so entry may go at the end of each pass. Without CBS_SORT the
        // entries keep this order, and "Aula 10" stays after "Aula 9".
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    SetWindowTextW(combo, L"Aulas");

    const DWORD label = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    Child(window, L"STATIC", L"CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA", WS_VISIBLE | label, 96,
          24, 409, 18, arial16Bold);
    HWND first = nullptr;
    for (int line = 0; line < 5; ++line) {
        HWND field = Child(window, L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
                           88, 64 + 32 * line, 465, 26, arial16, WS_EX_CLIENTEDGE);
        // Keeps the topmost field, at y = 64, for the focus later; the others follow at 96, 128,
        // 160 and 192.
        first = first ? first : field;
    }
    Child(window, L"STATIC", L"www.teclandia.example", WS_VISIBLE | label, 184, 240, 274, 19,
          arial16Bold);
    // The labels of the figures, shown only after an exercise.
    Child(window, L"STATIC", L"", label, 72, 280, 51, 19, arial16Bold);
    Child(window, L"STATIC", L"", label, 184, 280, 18, 19, arial16Bold);
    Child(window, L"STATIC", L"TEMPO:", label, 16, 280, 51, 16, windowFace13);
    Child(window, L"STATIC", L"TOQUES POR SEGUNDO", label, 224, 280, 155, 16, arial13);
    Child(window, L"BUTTON", L"Sair", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 400, 280, 97, 41,
          windowFont);
    Child(window, L"BUTTON", L"Informações", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 536, 280, 97,
          41, windowFont);
    // The CCS styles stop the bar from placing and sizing itself, so the given rectangle holds:
    // 349 + 25 = 374, the bottom of the client area.
    HWND status = Child(window, STATUSCLASSNAMEW, L"",
                        WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, 349, 649,
                        25, nullptr);
    // These are right edges, not widths: the first part ends at 120, and -1 runs the second to the
    // bar's end.
    int edges[2] = {120, -1};
    SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"TECLANDIA 1.0"));
    SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Escolha uma aula"));

    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(first);

    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, so the test against 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The quit message is read only after the window and its children are destroyed, so no control
    // still uses these fonts.
    for (HFONT font : {windowFont, arial16, arial16Bold, arial13, windowFace13}) {
        DeleteObject(font);
    }
    return static_cast<int>(message.wParam);
}
