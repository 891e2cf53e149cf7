// The built program in a process of its own: started, found by its window class, closed by the
// title bar, and its exit code.

#include "Utf.h"
#include "WindowTestSupport.h"

#include <string>

namespace {

std::wstring ProgramPath() {
    std::wstring path = Utf16(TECLANDIA_PROGRAM);
    // A path of the build host reaches Windows programs under Wine's drive Z:.
    if (!path.empty() && path.front() == L'/') {
        for (wchar_t& c : path) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        path = L"Z:" + path;
    }
    return path;
}

struct TFound {
    DWORD ProcessId;
    HWND Window;
};

HWND MainWindowOf(DWORD processId) {
    TFound found{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<TFound*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[32]{};
            GetClassNameW(window, className, 32);
            if (owner == f->ProcessId && std::wstring(className) == L"TForm1" &&
                IsWindowVisible(window)) {
                f->Window = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.Window;
}

} // namespace

TEST(Win32Program, TitleBarCloseEndsTheProgramWithExitCode0) {
    std::wstring command = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << "cannot start " << TECLANDIA_PROGRAM;
    HWND window = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!window && std::chrono::steady_clock::now() < deadline &&
           WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        window = MainWindowOf(process.dwProcessId);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), L"TECLANDIA");
    // The focus starts in field 1, the first typing field from the top.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const auto focusDeadline = std::chrono::steady_clock::now() + 10s;
    while (!(GetGUIThreadInfo(process.dwThreadId, &info) && info.hwndFocus) &&
           std::chrono::steady_clock::now() < focusDeadline) {
        std::this_thread::sleep_for(10ms);
    }
    wchar_t focusClass[16]{};
    GetClassNameW(info.hwndFocus, focusClass, 16);
    EXPECT_EQ(std::wstring(focusClass), L"Edit");
    EXPECT_EQ(GetDlgCtrlID(info.hwndFocus), FirstControlId);

    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
