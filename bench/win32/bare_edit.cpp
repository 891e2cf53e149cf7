// The floor for handling a key under Wine: a window of the main window's size and caption with
// one EDIT subclassed as a typing field is, doing nothing of its own with the characters. With
// --sound FILE it also calls PlaySound on that file for every character, on the window's own
// thread, as the plainest program that clicks would. With --wasapi FILE it is the floor for a
// click: every character writes the file into one WASAPI stream kept open from the start, from
// the field's own key handler, and the message loop also serves the stream's events.
//
//   teclandia_bare_edit.exe [--sound FILE | --wasapi FILE]

#include "kept_stream.h"

#include <cwchar>
#include <memory>
#include <string>

// The common controls and multimedia headers need windows.h before them.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
// clang-format on

namespace {

std::wstring SoundFile;
TKeptStream* Stream = nullptr;

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR) {
    if (message == WM_CHAR) {
        if (Stream != nullptr) {
            Stream->Click();
        } else if (!SoundFile.empty()) {
            PlaySoundW(SoundFile.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
        }
    }
    return DefSubclassProc(field, message, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring keptFile;
    for (int i = 1; argv && i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--sound") == 0 && i + 1 < argc) {
            SoundFile = argv[++i];
        } else if (std::wcscmp(argv[i], L"--wasapi") == 0 && i + 1 < argc) {
            keptFile = argv[++i];
        }
    }
    LocalFree(argv);
    std::unique_ptr<TKeptStream> stream;
    if (!keptFile.empty()) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        stream = std::make_unique<TKeptStream>(keptFile);
        Stream = stream.get();
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareEdit";
    RegisterClassExW(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 649, 374};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"TECLANDIA", style,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                  nullptr, nullptr, instance, nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Arial");
    HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 88,
                                 64, 465, 26, window, nullptr, instance, nullptr);
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowSubclass(field, FieldProc, 1, 0);

    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(field);

    MSG message{};
    const HANDLE wake = stream && stream->Ready() ? stream->Event() : nullptr;
    for (bool running = true; running;) {
        // The stream's event and the window's messages, on the one thread.
        const DWORD woken = MsgWaitForMultipleObjectsEx(wake ? 1 : 0, &wake, INFINITE,
                                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (wake && woken == WAIT_OBJECT_0) {
            stream->OnEvent();
            continue;
        }
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                running = false;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    RemoveWindowSubclass(field, FieldProc, 1);
    DeleteObject(font);
    Stream = nullptr;
    stream.reset();
    if (!keptFile.empty()) {
        CoUninitialize();
    }
    return static_cast<int>(message.wParam);
}
