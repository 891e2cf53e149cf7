/*
 * Turns a WAV file on disk into a checked, rebuilt WAV image in memory. ReadCueFile loads the
 * bytes through the platform's ReadRegularFile and hands them to DecodeCue, which finds the format
 * and then the data with FindChunk. Only when every check has passed is a TDecodedCue built, and
 * it writes a fresh header instead of copying the file's own. Failures on the way come back as an
 * empty optional, without a reason.
 */
#include "CueFile.h"

#include <algorithm>
#include <array>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A RIFF size or a chunk size at or above this is refused.
constexpr std::uint32_t SizeLimit = 64U * 1024U * 1024U;

// What is read of a file at most: any accepted file's chunks lie well inside it.
constexpr std::size_t ReadLimit = 2 * std::size_t{SizeLimit};

// Chunks skipped before "fmt " or "data"; a real file has a handful.
constexpr int MaxSkippedChunks = 256;

constexpr std::size_t RiffHeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t FormatSize = 16;
// 12 + 8 + 16 + 8 = 44 bytes: the RIFF header, the "fmt " chunk with its header, and the header of
// "data".
constexpr std::size_t WaveHeaderSize = RiffHeaderSize + ChunkHeaderSize + FormatSize + ChunkHeaderSize;

// Assembles the value byte by byte, so neither the machine's byte order nor alignment matters. The
// index is not checked here: callers must have made sure that at + 4 bytes are there.
std::uint32_t Get32(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint32_t Get16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

// Writes value as count little-endian bytes at out, moving it on.
void Put(unsigned char*& out, std::uint32_t value, int count) {
    // The lowest byte goes first: 44100 is 0xAC44, so with count 4 it is written as 44 AC 00 00.
    // The caller's buffer must have room for count bytes.
    for (int i = 0; i < count; ++i) {
        *out++ = static_cast<unsigned char>(value >> (8 * i) & 0xFF);
    }
}

// The array of 5 is four letters and the terminator, which is not written; a tag of another length
// does not compile.
void PutTag(unsigned char*& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        *out++ = static_cast<unsigned char>(tag[i]);
    }
}

// Puts the first letter in the lowest byte, as Get32 does, so a tag read from a file can be
// compared as one number.
constexpr std::uint32_t Tag(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

struct TChunk {
    std::size_t Offset = 0; // of its data
    std::uint32_t Size = 0;
};

// Walks the chunks from offset to the one tagged wanted by their declared sizes. Every chunk on
// the way, the wanted one included, must lie wholly inside bytes.
std::optional<TChunk> FindChunk(std::span<const unsigned char> bytes, std::size_t offset,
                                std::uint32_t wanted) {
    // Up to 256 chunks are passed over and the one after them is still examined. Each step moves
    // offset on by at least 9 bytes, a header and a size above 0.
    for (int skipped = 0; skipped <= MaxSkippedChunks; ++skipped) {
        // The first comparison keeps the subtraction from wrapping below zero, and together they
        // guarantee the 8 bytes read next.
        if (offset > bytes.size() || bytes.size() - offset < ChunkHeaderSize) {
            return std::nullopt;
        }
        const std::uint32_t size = Get32(bytes, offset + 4);
        const std::size_t data = offset + ChunkHeaderSize;
        // Compared with the bytes left, not by adding size to data, so no sum can overflow. This
        // stands before the tag test so that the wanted chunk is held to the same limits.
        if (size == 0 || size >= SizeLimit || size > bytes.size() - data) {
            return std::nullopt;
        }
        if (Get32(bytes, offset) == wanted) {
            return TChunk{data, size};
        }
        // An odd size gets no rounding up: a 5-byte chunk with its header at 12 has data at 20,
        // and the next header is expected at 25.
        offset = data + size;
    }
    return std::nullopt;
}

} // namespace

TDecodedCue::TDecodedCue(TCueFormat format, std::span<const unsigned char> samples)
    : CueFormat(format) {
    const auto frame = static_cast<std::size_t>(format.BytesPerFrame());
    // Cuts off an incomplete last frame: with 16-bit stereo a frame is 4 bytes, so 10 bytes of
    // samples become 8. A format with an empty frame yields no samples instead of a division by
    // zero.
    const std::size_t whole = frame == 0 ? 0 : samples.size() - samples.size() % frame;
    const auto dataSize = static_cast<std::uint32_t>(whole);
    const auto rate = static_cast<std::uint32_t>(format.SampleRate);
    std::array<unsigned char, WaveHeaderSize> header{};
    unsigned char* out = header.data();
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its own tag and size field, so it is 36 plus the
    // samples.
    Put(out, static_cast<std::uint32_t>(WaveHeaderSize - 8) + dataSize, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, FormatSize, 4);
    Put(out, 1, 2); // integer PCM
    Put(out, static_cast<std::uint32_t>(format.Channels), 2);
    Put(out, rate, 4);
    // Bytes per second, for example 44100 * 4 = 176400 for 16-bit stereo. The product is taken in
    // 32 bits, so a format must have passed the byte rate check in DecodeCue.
    Put(out, rate * static_cast<std::uint32_t>(frame), 4);
    Put(out, static_cast<std::uint32_t>(frame), 2);
    Put(out, static_cast<std::uint32_t>(format.BitsPerSample), 2);
    PutTag(out, "data");
    Put(out, dataSize, 4);
    Image.reserve(WaveHeaderSize + whole);
    Image.assign(header.begin(), header.end());
    Image.insert(Image.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(whole));
}

std::span<const unsigned char> TDecodedCue::Samples() const {
    // The constructor writes the 44 header bytes even when there are no samples, so this offset
    // exists. The span points into Image and must not outlive the cue.
    return std::span<const unsigned char>(Image).subspan(WaveHeaderSize);
}

std::optional<TDecodedCue> DecodeCue(std::span<const unsigned char> bytes) {
    // The length test comes first because the tags at 0 and 8 and the size at 4 are read without
    // checks.
    if (bytes.size() < RiffHeaderSize || Get32(bytes, 0) != Tag("RIFF") ||
        Get32(bytes, 8) != Tag("WAVE")) {
        return std::nullopt;
    }
    // Held to its range but not compared with the bytes at hand; the chunk walk is bounded by what
    // was really read.
    const std::uint32_t riffSize = Get32(bytes, 4);
    if (riffSize == 0 || riffSize >= SizeLimit) {
        return std::nullopt;
    }

    const std::optional<TChunk> format = FindChunk(bytes, RiffHeaderSize, Tag("fmt "));
    if (!format || format->Size != FormatSize) {
        return std::nullopt;
    }
    // The fields at 8 and 12, byte rate and block size, are not read: the image's header gets
    // values computed from the rest.
    const std::uint32_t formatTag = Get16(bytes, format->Offset);
    const std::uint32_t channels = Get16(bytes, format->Offset + 2);
    const std::uint32_t rate = Get32(bytes, format->Offset + 4);
    const std::uint32_t bits = Get16(bytes, format->Offset + 14);
    // The byte rate of the image's header must fit its 32 bits.
    const std::uint64_t byteRate = std::uint64_t{rate} * channels * (bits / 8);
    // After this test bits / 8 is 1 or 2, so the remainder taken below cannot divide by zero, and
    // the rate fits the int of TCueFormat.
    if (formatTag != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16) ||
        rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        byteRate > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }

    // The search begins behind the format chunk, so a "data" chunk placed before "fmt " is not
    // found and the cue is refused.
    const std::optional<TChunk> data =
        FindChunk(bytes, format->Offset + format->Size, Tag("data"));
    // Only whole samples are asked for, not whole frames: 6 bytes of 16-bit stereo pass, and the
    // constructor keeps 4 of them.
    if (!data || data->Size % (bits / 8) != 0) {
        return std::nullopt;
    }
    return TDecodedCue(TCueFormat{static_cast<int>(channels), static_cast<int>(rate),
                                  static_cast<int>(bits)},
                       bytes.subspan(data->Offset, data->Size));
}

namespace {

#ifdef _WIN32

// The file's bytes up to ReadLimit; nothing unless it is a regular file on a disk.
std::optional<std::vector<unsigned char>> ReadRegularFile(const std::filesystem::path& path) {
    // Sharing read, write and delete lets other programs save, rename or remove the file while it
    // is being read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::vector<unsigned char>> bytes;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
        // ReadLimit is 128 MiB, so the cast to DWORD in the loop below loses nothing.
        const auto wanted = static_cast<std::size_t>(
            std::min<unsigned long long>(static_cast<unsigned long long>(size.QuadPart), ReadLimit));
        std::vector<unsigned char> read(wanted);
        std::size_t got = 0;
        // A read may return less than asked for, so it goes on until wanted is reached. An error
        // or an early end, as when the file shrinks, keeps what has come so far and leaves the
        // verdict to DecodeCue.
        while (got < wanted) {
            DWORD count = 0;
            if (!ReadFile(file, read.data() + got, static_cast<DWORD>(wanted - got), &count,
                          nullptr) ||
                count == 0) {
                break;
            }
            got += count;
        }
        read.resize(got);
        bytes = std::move(read);
    }
    CloseHandle(file);
    return bytes;
}

#else

// The file's bytes up to ReadLimit; nothing unless it is a regular file. Opened without
// blocking: a FIFO with no writer would hold an ordinary open for good.
std::optional<std::vector<unsigned char>> ReadRegularFile(const std::filesystem::path& path) {
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<unsigned char>> bytes;
    struct stat status {};
    // Asks the open descriptor, not the path, so the type and size belong to the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
        const auto wanted = static_cast<std::size_t>(
            std::min<unsigned long long>(static_cast<unsigned long long>(status.st_size), ReadLimit));
        std::vector<unsigned char> read(wanted);
        std::size_t got = 0;
        while (got < wanted) {
            // Reads at an explicit offset; 0 is the end of the file and a negative count an error,
            // and both end the loop.
            const ssize_t count = pread(file, read.data() + got, wanted - got, static_cast<off_t>(got));
            if (count <= 0) {
                break;
            }
            got += static_cast<std::size_t>(count);
        }
        read.resize(got);
        bytes = std::move(read);
    }
    close(file);
    return bytes;
}

#endif

} // namespace

std::optional<TDecodedCue> ReadCueFile(const std::filesystem::path& path) {
    // Reading and decoding allocate memory and may throw; catching here gives callers an empty
    // result for every kind of failure.
    try {
        if (path.empty()) {
            return std::nullopt;
        }
        const std::optional<std::vector<unsigned char>> bytes = ReadRegularFile(path);
        return bytes ? DecodeCue(*bytes) : std::nullopt;
    } catch (...) { // out of memory: the cue stays silent
        return std::nullopt;
    }
}
