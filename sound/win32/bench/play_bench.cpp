// The Windows player under Wine: how long Play keeps the caller, first requests included, and
// the wall-clock moment of each request, for sound/win32/bench/play_latency.py to match against
// what reaches the sound server's sink. Each request prints "call N UNIX-TIME RETURN-MS"
// (bench/measure_windows.py reads the return times). With --prepare the player opens its stream
// before the first request, as the program does. CUE.wav is one of the cue files (the installed
// key cue, say); the player plays that cue from the folder that holds it.
//
//   teclandia_play_bench.exe CUE.wav [COUNT [GAP_MS]] [--prepare]

#include "CueFile.h"
#include "WasapiPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds since 1970, as Linux tools count them.
double UnixTime() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7 - 11644473600.0;
}

// The cue whose file the path names, if any.
std::optional<TSoundCue> CueNamed(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("\\/") + 1);
    for (int i = 0; i < SoundCueCount; ++i) {
        if (CueFileName(static_cast<TSoundCue>(i)) == name) {
            return static_cast<TSoundCue>(i);
        }
    }
    return std::nullopt;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool prepare = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prepare") == 0) {
            prepare = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    const std::optional<TSoundCue> cue = args.empty() ? std::nullopt : CueNamed(args[0]);
    if (!cue) {
        std::fprintf(stderr, "usage: %s CUE.wav [COUNT [GAP_MS]] [--prepare]\n", argv[0]);
        return 2;
    }
    const std::string& path = args[0];
    const int count = args.size() > 1 ? std::stoi(args[1]) : 100;
    const int gapMs = args.size() > 2 ? std::stoi(args[2]) : 150;
    TWasapiPlayer player(path.substr(0, path.size() - CueFileName(*cue).size()));
    player.Start();
    if (prepare) {
        player.Prepare();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::vector<double> returnMs;
    for (int i = 0; i < count; ++i) {
        const double wall = UnixTime();
        const double start = Now();
        player.Play(*cue);
        returnMs.push_back((Now() - start) * 1e3);
        std::printf("call %d %.6f %.4f\n", i, wall, returnMs.back());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    const std::vector<double> firstTen(returnMs.begin(), returnMs.begin() + std::min(count, 10));
    std::printf("return %s: %d calls, p50 %.4f ms, p99 %.4f ms, max %.4f ms, first call %.4f ms, "
                "max of the first ten %.4f ms\n",
                prepare ? "Play, stream prepared" : "Play", count,
                Percentile(returnMs, 0.50), Percentile(returnMs, 0.99),
                *std::max_element(returnMs.begin(), returnMs.end()), returnMs.front(),
                *std::max_element(firstTen.begin(), firstTen.end()));
    return 0;
}
