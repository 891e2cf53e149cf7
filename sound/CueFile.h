#pragma once

// The one reader of cue files, for both players: nothing reaches a sound library or a device
// unless this reader has taken the file apart first.
//
// A cue file is accepted when it is a regular file holding "RIFF"/"WAVE" with a declared size
// above 0 and under 64 MiB, a "fmt " chunk of exactly 16 bytes with integer PCM, at least one
// channel, a rate above 0 and 8 or 16 bits, then a "data" chunk whose size is a whole number of
// samples. Every chunk up to and including "data" is above 0 and under 64 MiB and lies wholly
// inside the file; chunks are walked by their declared sizes, with no pad byte. Anything else,
// and a FIFO, device or folder (never opened in a way that could block), is rejected.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

struct TCueFormat {
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)

    int BytesPerFrame() const { return Channels * BitsPerSample / 8; }
    bool operator==(const TCueFormat&) const = default;
};

// A cue decoded into memory: its format and PCM samples, kept inside a canonical WAV image (a
// 44-byte header and the samples) that a player can hand on as it is.
class TDecodedCue {
public:
    TDecodedCue(TCueFormat format, std::span<const unsigned char> samples);

    const TCueFormat& Format() const { return CueFormat; }
    // The interleaved samples, whole frames only.
    std::span<const unsigned char> Samples() const;
    // The canonical WAV file of the samples.
    std::span<const unsigned char> WaveImage() const { return Image; }

private:
    TCueFormat CueFormat;
    std::vector<unsigned char> Image;
};

// Takes apart the bytes of a whole cue file; nothing when they break any rule above.
std::optional<TDecodedCue> DecodeCue(std::span<const unsigned char> bytes);

// Reads and decodes the cue file at path; nothing when it is missing, not a regular file,
// unreadable or broken.
std::optional<TDecodedCue> ReadCueFile(const std::filesystem::path& path);
