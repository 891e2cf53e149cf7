#pragma once

// Minimal RIFF/WAVE reading and writing: what the cue generator writes and the tests check.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

struct TWaveFormat {
    int FormatTag = 0; // 1 is integer PCM
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;
};

struct TWave {
    TWaveFormat Format;
    std::vector<std::int16_t> Samples; // interleaved; filled only for 16-bit PCM
    std::size_t DataBytes = 0;
};

class TWaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes 16-bit PCM mono. Throws TWaveError when the file cannot be written.
void WriteMonoWave(const std::filesystem::path& path, int sampleRate,
                   std::span<const std::int16_t> samples);

// Throws TWaveError for anything but a well-formed RIFF/WAVE file with "fmt " and "data" chunks.
TWave ReadWave(const std::filesystem::path& path);
