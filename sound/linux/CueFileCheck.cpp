/*
 * Vets a sound file by reading its headers through a descriptor of its own. IsPlayableWaveFile
 * opens the file in a TFile and calls IsRegular first, since that records the size ReadAt checks
 * against. FindChunk then walks from the RIFF header to the format chunk, and again from that
 * chunk's end to the data chunk. A failed read or a value out of range ends in false.
 */
#include "CueFileCheck.h"

#include <array>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reader refuses a RIFF size or a chunk size at or above this.
constexpr std::uint32_t SizeLimit = 64U * 1024U * 1024U;

// Chunks skipped before "fmt " or "data"; a real file has a handful.
constexpr int MaxSkippedChunks = 256;

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    // Widened before the shift: a plain byte becomes a signed int, and 0x80 or more shifted by 24
    // would reach its sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

// Packs four characters in the order LittleEndian32 reads them, so tags compare as integers:
// "RIFF" gives 0x46464952. The fifth array element is the terminating null.
constexpr std::uint32_t Tag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

class TFile {
public:
    // O_NONBLOCK lets the open of a FIFO without a writer return at once. A failed open leaves -1,
    // which IsRegular refuses.
    explicit TFile(const char* path)
        : Descriptor(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
    ~TFile() {
        if (Descriptor >= 0) {
            close(Descriptor);
        }
    }

    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsRegular() {
        struct stat status {};
        if (Descriptor < 0 || fstat(Descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            return false;
        }
        Size = status.st_size;
        return true;
    }

    // Reads exactly count bytes at offset; false at the end of the file or on an error.
    bool ReadAt(off_t offset, unsigned char* bytes, std::size_t count) const {
        // Subtracting from Size keeps the check free of overflow: with Size 44, 8 bytes at 36 pass
        // and at 37 fail.
        if (offset < 0 || offset > Size || static_cast<off_t>(count) > Size - offset) {
            return false;
        }
        while (count > 0) {
            // pread may deliver less than asked, hence the loop; 0 here means the file shrank
            // after fstat.
            const ssize_t got = pread(Descriptor, bytes, count, offset);
            if (got <= 0) {
                return false;
            }
            bytes += got;
            offset += got;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int Descriptor;
    off_t Size = 0;
};

// Walks the chunks from offset to the one tagged wanted, as the reader does: it skips each
// chunk's declared size, with no pad byte. Returns the offset of the chunk's data, or -1.
off_t FindChunk(const TFile& file, off_t offset, std::uint32_t wanted, std::uint32_t& size) {
    for (int skipped = 0; skipped <= MaxSkippedChunks; ++skipped) {
        std::array<unsigned char, 8> header{};
        if (!file.ReadAt(offset, header.data(), header.size())) {
            return -1;
        }
        size = LittleEndian32(header.data() + 4);
        if (size == 0 || size >= SizeLimit) {
            return -1;
        }
        // With the format header at 12 this returns 20; its 16 bytes end at 36, where the search
        // for "data" starts.
        offset += static_cast<off_t>(header.size());
        if (LittleEndian32(header.data()) == wanted) {
            return offset;
        }
        // A size reaching past the end of the file shows up when the next header cannot be read.
        offset += static_cast<off_t>(size);
    }
    return -1;
}

} // namespace

bool IsPlayableWaveFile(const char* path) noexcept {
    TFile file(path);
    if (!file.IsRegular()) {
        return false;
    }
    std::array<unsigned char, 12> riff{};
    if (!file.ReadAt(0, riff.data(), riff.size()) || LittleEndian32(riff.data()) != Tag("RIFF") ||
        LittleEndian32(riff.data() + 8) != Tag("WAVE")) {
        return false;
    }
    const std::uint32_t riffSize = LittleEndian32(riff.data() + 4);
    if (riffSize == 0 || riffSize >= SizeLimit) {
        return false;
    }

    std::uint32_t formatSize = 0;
    const off_t format = FindChunk(file, static_cast<off_t>(riff.size()), Tag("fmt "), formatSize);
    std::array<unsigned char, 16> fields{};
    if (format < 0 || formatSize != fields.size() ||
        !file.ReadAt(format, fields.data(), fields.size())) {
        return false;
    }
    const std::uint32_t formatTag = LittleEndian16(fields.data());
    const std::uint32_t channels = LittleEndian16(fields.data() + 2);
    const std::uint32_t rate = LittleEndian32(fields.data() + 4);
    const std::uint32_t bits = LittleEndian16(fields.data() + 14);
    if (formatTag != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16)) {
        return false;
    }

    std::uint32_t dataSize = 0;
    const off_t data =
        FindChunk(file, format + static_cast<off_t>(fields.size()), Tag("data"), dataSize);
    // The divisor is 1 or 2: 5 bytes pass as 8-bit samples but not as 16-bit ones.
    return data >= 0 && dataSize % (bits / 8) == 0;
}
