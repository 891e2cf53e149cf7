// Which files the player hands to the sound library: a table of files, each with the answer the
// library's reader would give (checked against it in the player's server tests).

#include "CueFileCheck.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

// The file tables name only the fields that differ from a good file.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <optional>
#include <sys/stat.h>

namespace {

// Builds WAVE files in memory from a set of header fields, writes them to a scratch folder and
// compares the answer of IsPlayableWaveFile with the one each table row expects. The defaults here
// describe a good file, 48 samples of 16-bit mono silence, so a row names only what it changes.
// Wave turns the fields into bytes by way of Put16, Put32 and Chunk. Two further tests leave the
// builder aside: one checks kinds of path, the other the cues the build generated.
struct TFields {
    std::string Riff = "RIFF";
    // Left empty, the size is worked out from the real body; a value set here goes into the header
    // unchecked, which is how a row makes the header lie.
    std::optional<std::uint32_t> RiffSize;
    std::string Wave = "WAVE";
    std::string Before; // chunks before "fmt "
    std::uint32_t FormatSize = 16;
    std::uint16_t FormatTag = 1;
    std::uint16_t Channels = 1;
    std::uint32_t Rate = 48000;
    std::uint16_t Bits = 16;
    std::string Between; // chunks between "fmt " and "data"
    std::optional<std::uint32_t> DataSize;
    // Bytes really written after the data header, whatever DataSize claims.
    std::uint32_t DataBytes = 96;
};

// Lowest byte first, as RIFF stores numbers: 48000 is 0xbb80 and becomes 80 bb 00 00.
void Put32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xff);
    }
}

void Put16(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
}

// No pad byte follows an odd size, so callers pass even sizes to keep the next chunk where a RIFF
// reader looks for it.
std::string Chunk(const std::string& tag, std::uint32_t size) {
    std::string bytes = tag;
    Put32(bytes, size);
    bytes.append(size, 'x');
    return bytes;
}

// The body is built first because its length goes into the header before it: 4 + 24 + 8 + 96 = 132
// for the defaults.
std::string Wave(const TFields& f) {
    std::string body = f.Wave + f.Before + "fmt ";
    Put32(body, f.FormatSize);
    Put16(body, f.FormatTag);
    Put16(body, f.Channels);
    Put32(body, f.Rate);
    // Bytes per second, multiplied before the division by 8: 48000 * 1 * 16 / 8 = 96000.
    Put32(body, f.Rate * f.Channels * f.Bits / 8U);
    Put16(body, static_cast<std::uint16_t>(f.Channels * f.Bits / 8U));
    Put16(body, f.Bits);
    // The sizes are unsigned, so without this guard a FormatSize below 16 would wrap to a huge
    // count.
    if (f.FormatSize > 16) {
        body.append(f.FormatSize - 16, '\0');
    }
    body += f.Between + "data";
    Put32(body, f.DataSize.value_or(f.DataBytes));
    body.append(f.DataBytes, '\0');
    std::string bytes = f.Riff;
    Put32(bytes, f.RiffSize.value_or(static_cast<std::uint32_t>(body.size())));
    return bytes + body;
}

// Bytes holds a file's contents in the first test but a path in the second.
struct TFileCase {
    const char* Name;
    std::string Bytes;
    bool Playable;
};

} // namespace

TEST(CueFileCheck, AcceptsWhatTheLibraryReadsAndNothingElse) {
    // 140 bytes: RIFF header to 12, fmt chunk to 36, data header to 44, then samples. The cuts
    // below at 10, 30 and 36 follow from this.
    const std::string good = Wave({});
    const TFileCase cases[] = {
        {"16-bit mono", good, true},
        {"8-bit stereo", Wave({.Channels = 2, .Bits = 8}), true},
        {"8 channels at 192 kHz", Wave({.Channels = 8, .Rate = 192000}), true},
        {"a chunk before fmt", Wave({.Before = Chunk("LIST", 26)}), true},
        {"a chunk between fmt and data", Wave({.Between = Chunk("fact", 4)}), true},
        {"data cut short", Wave({.DataSize = 96000}), true},
        {"empty", "", false},
        {"text", "not a sound\n", false},
        {"cut inside RIFF", good.substr(0, 10), false},
        {"cut inside fmt", good.substr(0, 30), false},
        {"cut before data", good.substr(0, 36), false},
        {"RIFX", Wave({.Riff = "RIFX"}), false},
        {"not WAVE", Wave({.Wave = "AVI "}), false},
        {"RIFF size 0", Wave({.RiffSize = 0}), false},
        {"RIFF size of 4 GB", Wave({.RiffSize = 0xfffffff0U}), false},
        {"RIFF size of 64 MiB", Wave({.RiffSize = 64U << 20}), false},
        {"data size of 4 GB", Wave({.DataSize = 0xfffffff0U}), false},
        {"data size 0", Wave({.DataSize = 0, .DataBytes = 0}), false},
        {"odd data size at 16 bits", Wave({.DataBytes = 97}), false},
        {"PCM with an 18-byte fmt chunk", Wave({.FormatSize = 18}), false},
        {"extensible format", Wave({.FormatSize = 40, .FormatTag = 0xfffe, .Channels = 8}), false},
        {"float format", Wave({.FormatTag = 3, .Bits = 32}), false},
        {"24 bits", Wave({.Bits = 24}), false},
        {"no channels", Wave({.Channels = 0}), false},
        {"rate 0", Wave({.Rate = 0}), false},
        {"empty chunk before fmt", Wave({.Before = Chunk("LIST", 0)}), false},
        {"chunk before fmt past the end", Wave({.Before = std::string("LIST\xff\xff\x00\x00", 8)}), false},
        {"Ogg", "OggS" + std::string(200, '\0'), false},
    };

    TScratchFolder scratch;
    for (const TFileCase& file : cases) {
        SCOPED_TRACE(file.Name);
        // One path serves every row, so each file must be checked before the next is written.
        const std::string path = scratch.File("cue.wav");
        WriteBytes(path, file.Bytes);
        EXPECT_EQ(IsPlayableWaveFile(path.c_str()), file.Playable);
    }
}

TEST(CueFileCheck, OnlyRegularFilesAndNeverBlocks) {
    TScratchFolder scratch;
    const std::string good = scratch.File("good.wav");
    WriteTone(good, 440, 0.1);
    const std::string fifo = scratch.File("fifo.wav");
    // Nobody ever writes to this FIFO, so a check that opened it in blocking mode would hang the
    // test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToGood = scratch.File("link-good.wav");
    const std::string linkToFifo = scratch.File("link-fifo.wav");
    std::filesystem::create_symlink(good, linkToGood);
    std::filesystem::create_symlink(fifo, linkToFifo);

    const TFileCase cases[] = {
        {"a generated tone", good, true},
        {"a link to it", linkToGood, true},
        {"a FIFO (no writer: opening it to read would block)", fifo, false},
        {"a link to the FIFO", linkToFifo, false},
        {"a directory", scratch.Folder().string(), false},
        {"a character device", "/dev/zero", false},
        {"/dev/null", "/dev/null", false},
        {"a missing file", scratch.File("missing.wav"), false},
        {"a missing folder", scratch.File("no folder/TYPE.wav"), false},
        {"an empty path", "", false},
    };
    for (const TFileCase& file : cases) {
        SCOPED_TRACE(file.Name);
        EXPECT_EQ(IsPlayableWaveFile(file.Bytes.c_str()), file.Playable);
    }
}

// Relies on the cues being numbered from 0 to SoundCueCount - 1 without gaps.
TEST(CueFileCheck, EveryGeneratedCueIsPlayable) {
    for (int i = 0; i < SoundCueCount; ++i) {
        const auto cue = static_cast<TSoundCue>(i);
        SCOPED_TRACE(CueFileName(cue));
        EXPECT_TRUE(IsPlayableWaveFile(BuiltCuePath(cue).c_str()));
    }
}
