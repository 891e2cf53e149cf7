/*
 * Gives the sound tests their files: a scratch folder that lasts as long as its object, generated
 * tones, raw bytes for broken files, and the paths of the cues the build made. Tests write into
 * the scratch folder and hand the paths to the code they check. The built cues are read or copied
 * from here, not changed.
 */
#include "TestSounds.h"

#include "WaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

TScratchFolder::TScratchFolder() {
    // A new folder of our own in the system's temporary folder (mkdtemp is not on every platform).
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto name = "teclandia-sounds." + std::to_string(seed()) + std::to_string(attempt);
        std::error_code error;
        // True only if this call made the folder; an existing one gives false and another name is
        // tried.
        if (std::filesystem::create_directory(base / name, error)) {
            Path = base / name;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made in " + base.string());
}

TScratchFolder::~TScratchFolder() {
    // A destructor must not throw, so a failed removal just leaves the folder behind.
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
        // Ramps up and down over 5 ms, 240 samples, to avoid clicks: 0 at the start, 0.5 after 2.5
        // ms.
        const double envelope = std::min({1.0, t / fade, (seconds - t) / fade});
        samples[i] = static_cast<std::int16_t>(
            std::lround(10000 * envelope * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    WriteMonoWave(path, rate, samples);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps Windows from turning a newline into two bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TScratchFolder::CueFolder() const {
    return Path.string() + static_cast<char>(std::filesystem::path::preferred_separator);
}

std::string BuiltCueFolder() {
    return std::string(TECLANDIA_CUE_BUILD_DIR) + "/";
}

std::string BuiltCuePath(TSoundCue cue) {
    return BuiltCueFolder() + std::string(CueFileName(cue));
}

void CopyBuiltCue(TSoundCue cue, const std::string& to) {
    std::filesystem::copy_file(BuiltCuePath(cue), to,
                               std::filesystem::copy_options::overwrite_existing);
}

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void PrintTo(TSoundCue cue, std::ostream* out) {
    *out << CueFileName(cue);
}
