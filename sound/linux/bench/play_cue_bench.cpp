// How long Play keeps the caller (the user-interface thread) with the real player, as p50/p99
// over 10,000 requests of the key cue. Run it at a sound server, for example:
//   scripts/with-sound-server.sh build/sound/linux/bench/teclandia_play_cue_bench

#include "PulsePlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The cue files the build wrote: the installed ones may not be there yet.
const std::string CueFolder = std::string(TECLANDIA_CUE_BUILD_DIR) + "/";

// values sorted in ascending order.
double Percentile(const std::vector<double>& values, double fraction) {
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// gap: pause between requests; zero keeps the worker busy and the mailbox contended.
void PlayReturnTime(benchmark::State& state, std::chrono::microseconds gap) {
    TPulsePlayer player(CueFolder);
    player.Start();
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = TClock::now();
        player.Play(scType);
        const auto end = TClock::now();
        const std::chrono::duration<double> took = end - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        if (gap.count() > 0) {
            std::this_thread::sleep_for(gap);
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = micros.back();
}

void PlayAtTypingPace(benchmark::State& state) {
    PlayReturnTime(state, std::chrono::milliseconds(3));
}

void PlayBackToBack(benchmark::State& state) {
    PlayReturnTime(state, std::chrono::microseconds(0));
}

} // namespace

BENCHMARK(PlayAtTypingPace)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayBackToBack)->Iterations(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
