/*
 * Writes mono 16-bit wave files and reads wave files back. Writing assembles the whole file in
 * memory before output; reading loads it whole, then walks the chunks up to the first data chunk.
 * Numbers are packed and unpacked byte by byte, low byte first, so the machine's own byte order
 * does not matter. The Get helpers and HasTag check no bounds: ReadWave tests sizes before calling
 * them.
 */
#include "WaveFile.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace {

void PutU16(std::vector<char>& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(std::vector<char>& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

void PutTag(std::vector<char>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

std::uint32_t GetU16(const std::vector<char>& in, std::size_t at) {
    // Where char is signed, a byte such as 0xAC would turn negative and set the upper bits without
    // the unsigned casts.
    return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint8_t>(in[at + 1]) << 8;
}

std::uint32_t GetU32(const std::vector<char>& in, std::size_t at) {
    return GetU16(in, at) | GetU16(in, at + 2) << 16;
}

bool HasTag(const std::vector<char>& in, std::size_t at, std::string_view tag) {
    return std::string_view(in.data() + at, tag.size()) == tag;
}

} // namespace

void WriteMonoWave(const std::filesystem::path& path, int sampleRate,
                   std::span<const std::int16_t> samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts what follows this field: 36 more header bytes plus the data, so 2205 samples give 36
    // + 4410 = 4446.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, 1); // mono
    PutU32(out, rate);
    PutU32(out, rate * 2); // bytes per second
    PutU16(out, 2);        // bytes per frame
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (const std::int16_t sample : samples) {
        PutU16(out, static_cast<std::uint16_t>(sample));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Flushing pushes out buffered bytes, and the stream keeps earlier errors, so this one test
    // also catches a failed open or write.
    if (!file.flush()) {
        throw TWaveError("cannot write " + path.string());
    }
}

TWave ReadWave(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw TWaveError("cannot open " + path.string());
    }
    const std::vector<char> in{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    if (in.size() < 12 || !HasTag(in, 0, "RIFF") || !HasTag(in, 8, "WAVE")) {
        throw TWaveError("not a RIFF/WAVE file");
    }
    TWave wave;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= in.size()) {
        const std::size_t size = GetU32(in, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap, whereas
        // body + size could with a 32-bit size_t.
        if (size > in.size() - body) {
            throw TWaveError("chunk runs past the end of the file");
        }
        if (HasTag(in, at, "fmt ")) {
            // The last field read below ends at byte 16 of the chunk.
            if (size < 16) {
                throw TWaveError("short fmt chunk");
            }
            wave.Format.FormatTag = static_cast<int>(GetU16(in, body));
            wave.Format.Channels = static_cast<int>(GetU16(in, body + 2));
            wave.Format.SampleRate = static_cast<int>(GetU32(in, body + 4));
            wave.Format.BitsPerSample = static_cast<int>(GetU16(in, body + 14));
            haveFormat = true;
        } else if (HasTag(in, at, "data")) {
            if (!haveFormat) {
                throw TWaveError("data chunk before fmt chunk");
            }
            wave.DataBytes = size;
            // Other formats leave Samples empty but still report DataBytes.
            if (wave.Format.FormatTag == 1 && wave.Format.BitsPerSample == 16) {
                for (std::size_t i = 0; i + 1 < size; i += 2) {
                    wave.Samples.push_back(static_cast<std::int16_t>(GetU16(in, body + i)));
                }
            }
            return wave;
        }
        // Chunks with other tags are skipped here: one at 12 with size 5 has its body at 20, and
        // the next starts at 26.
        at = body + size + size % 2; // chunks are padded to even sizes
    }
    throw TWaveError("no data chunk");
}
