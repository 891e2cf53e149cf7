#include "TestSounds.h"

#include "WaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <stdlib.h>
#include <thread>
#include <vector>

TScratchFolder::TScratchFolder() {
    char name[] = "/tmp/teclandia-sounds.XXXXXX";
    if (mkdtemp(name) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Path = name;
}

TScratchFolder::~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

void WriteTone(const std::string& path, double frequency, double seconds) {
    constexpr int rate = 48000;
    constexpr double fade = 0.005;
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::min({1.0, t / fade, (seconds - t) / fade});
        samples[i] = static_cast<std::int16_t>(
            std::lround(10000 * envelope * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    WriteMonoWave(path, rate, samples);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string BuiltCuePath(TSoundCue cue) {
    return std::string(TECLANDIA_CUE_BUILD_DIR) + "/" + std::string(CueFileName(cue));
}

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
