// Reads another Windows process's memory and CPU figures as Windows reports them, for the
// benchmark (scripts/bench.sh --windows). The process is found by its executable's file name;
// with several, the newest (highest id) is taken.
//
//   teclandia_bench_probe.exe EXE-NAME
//
// Prints one line "pid=N private_kib=N working_set_kib=N peak_working_set_kib=N cpu_ms=N.N"
// and returns 0, or returns 1 when no such process runs or it cannot be read.

#include <cstdio>
#include <cwchar>

// The process status and tool help headers need windows.h before them.
// clang-format off
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on

namespace {

DWORD FindProcess(const wchar_t* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD found = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0 && entry.th32ProcessID > found) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    return found;
}

double Milliseconds(const FILETIME& time) {
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e4;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: teclandia_bench_probe.exe EXE-NAME\n");
        return 2;
    }
    const DWORD id = FindProcess(argv[1]);
    if (id == 0) {
        std::fprintf(stderr, "no process %ls\n", argv[1]);
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process) {
        std::fprintf(stderr, "cannot open process %lu\n", static_cast<unsigned long>(id));
        return 1;
    }
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    FILETIME created, exited, kernel, user;
    const bool read =
        GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory) &&
        GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!read) {
        std::fprintf(stderr, "cannot read process %lu\n", static_cast<unsigned long>(id));
        return 1;
    }
    std::printf("pid=%lu private_kib=%llu working_set_kib=%llu peak_working_set_kib=%llu "
                "cpu_ms=%.1f\n",
                static_cast<unsigned long>(id),
                static_cast<unsigned long long>(memory.PrivateUsage / 1024),
                static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024),
                Milliseconds(kernel) + Milliseconds(user));
    return 0;
}
