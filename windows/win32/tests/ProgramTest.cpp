// The built program in a process of its own: started, found by its window class, the mutex it
// holds for the installer while it runs, closed by the title bar, and its exit code; and how its
// file is laid out.

#include "Utf.h"
#include "WindowTestSupport.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool RunningMutexExists() {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, TECLANDIA_RUNNING_MUTEX);
    if (mutex) {
        CloseHandle(mutex);
    }
    return mutex != nullptr;
}

} // namespace

TEST(Win32Program, TitleBarCloseEndsTheProgramWithExitCode0) {
    ASSERT_FALSE(RunningMutexExists()) << "another TECLANDIA is running";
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
    // What the installer and the uninstaller look for before they change anything.
    EXPECT_TRUE(RunningMutexExists());

    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(RunningMutexExists()) << "the mutex outlived the program";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Wine maps a program's section from its file only when the section starts on a page boundary
// there; any other section it copies into private memory (0.5 MB for this program). Release
// builds are linked for that.
TEST(Win32Program, ReleaseSectionsStartOnPageBoundariesInTheFile) {
#ifndef NDEBUG
    GTEST_SKIP() << "only Release programs are linked with page-aligned sections";
#endif
    std::ifstream file(std::filesystem::path(ProgramPath()), std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << TECLANDIA_PROGRAM;
    const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GE(image.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    const auto ntOffset = static_cast<std::size_t>(dos.e_lfanew);
    ASSERT_LE(ntOffset + sizeof(IMAGE_NT_HEADERS64), image.size());
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, image.data() + ntOffset, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.OptionalHeader.FileAlignment, 4096u);
    const std::size_t sections = ntOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                 nt.FileHeader.SizeOfOptionalHeader;
    ASSERT_LE(sections + nt.FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER),
              image.size());
    for (WORD n = 0; n < nt.FileHeader.NumberOfSections; ++n) {
        IMAGE_SECTION_HEADER section;
        std::memcpy(&section, image.data() + sections + n * sizeof section, sizeof section);
        const std::string name(reinterpret_cast<const char*>(section.Name),
                               strnlen(reinterpret_cast<const char*>(section.Name), 8));
        if (section.SizeOfRawData != 0) {
            EXPECT_EQ(section.PointerToRawData % 4096, 0u) << "section " << name;
        }
    }
}
