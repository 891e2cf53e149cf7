// The one reader of cue files: a table of good and broken files with what it makes of them,
// what it refuses to open, and the store that reads a file again only when it has changed.

#include "CueFile.h"
#include "CueStore.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

// The file tables name only the fields that differ from a good file.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <chrono>
#include <optional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// What Wave() builds a file from. The defaults make a good file of 48 mono samples at 16 bits, 96
// data bytes, so a test case names just the field it changes.
struct TFields {
    std::string Riff = "RIFF";
    // Left empty, Wave() writes the true size; set, the header claims this size whatever the file
    // really holds. DataSize works the same way.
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
    std::uint32_t DataBytes = 96;
    std::string After; // bytes after the data
};

// Appends the value lowest byte first on any machine, as WAV wants it: 48000 is 0xBB80 and becomes
// 80 BB 00 00.
void Put32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xff);
    }
}

void Put16(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
}

// A chunk whose payload really has the size it states. It adds no pad byte after an odd size, and
// the tests here ask for even sizes.
std::string Chunk(const std::string& tag, std::uint32_t size) {
    std::string bytes = tag;
    Put32(bytes, size);
    bytes.append(size, 'x');
    return bytes;
}

// The data bytes count up from 1, so that samples taken from the wrong place show.
std::string DataBytes(std::uint32_t count) {
    std::string bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        bytes += static_cast<char>((i + 1) & 0xff);
    }
    return bytes;
}

// Builds the body first, because the RIFF size counts everything after the first 8 bytes. The
// default body is 4 + 24 + 8 + 96 = 132 bytes, so the whole file has 140. Sizes and values are
// written as given, without any check, which is how the broken files are made.
std::string Wave(const TFields& f) {
    std::string body = f.Wave + f.Before + "fmt ";
    Put32(body, f.FormatSize);
    Put16(body, f.FormatTag);
    Put16(body, f.Channels);
    Put32(body, f.Rate);
    // Bytes per second, 96000 by default. The arithmetic is unsigned, so the case with 65535
    // channels wraps around instead of overflowing, and the header then holds the wrapped value.
    Put32(body, f.Rate * f.Channels * f.Bits / 8U);
    Put16(body, static_cast<std::uint16_t>(f.Channels * f.Bits / 8U));
    Put16(body, f.Bits);
    // Fills a longer fmt chunk with zeros up to its stated size, so that the chunks after it still
    // start where the header says.
    if (f.FormatSize > 16) {
        body.append(f.FormatSize - 16, '\0');
    }
    body += f.Between + "data";
    Put32(body, f.DataSize.value_or(f.DataBytes));
    body += DataBytes(f.DataBytes) + f.After;
    std::string bytes = f.Riff;
    Put32(bytes, f.RiffSize.value_or(static_cast<std::uint32_t>(body.size())));
    return bytes + body;
}

// A view, not a copy: the string must outlive the span.
std::span<const unsigned char> Bytes(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

std::string Text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct TGoodCase {
    const char* Name;
    std::string Bytes;
    TCueFormat Format;
    std::string Samples;
};

struct TBrokenCase {
    const char* Name;
    std::string Bytes;
};

} // namespace

TEST(CueReader, GoodFilesGiveTheirFormatAndSamples) {
    // A frame is one sample for each channel. The part-frame case has 10 bytes at 2 channels of 2
    // bytes, so two frames of 4 bytes remain and the last 2 bytes go.
    const TGoodCase cases[] = {
        {"16-bit mono", Wave({}), {1, 48000, 16}, DataBytes(96)},
        {"8-bit stereo", Wave({.Channels = 2, .Bits = 8}), {2, 48000, 8}, DataBytes(96)},
        {"8 channels at 192 kHz", Wave({.Channels = 8, .Rate = 192000}), {8, 192000, 16},
         DataBytes(96)},
        {"a chunk before fmt", Wave({.Before = Chunk("LIST", 26)}), {1, 48000, 16}, DataBytes(96)},
        {"a chunk between fmt and data", Wave({.Between = Chunk("fact", 4)}), {1, 48000, 16},
         DataBytes(96)},
        {"bytes after the data", Wave({.After = Chunk("LIST", 40)}), {1, 48000, 16}, DataBytes(96)},
        {"a part frame at the end is dropped", Wave({.Channels = 2, .DataBytes = 10}),
         {2, 48000, 16}, DataBytes(8)},
        {"one sample", Wave({.DataBytes = 2}), {1, 48000, 16}, DataBytes(2)},
    };
    for (const TGoodCase& good : cases) {
        SCOPED_TRACE(good.Name);
        const std::optional<TDecodedCue> cue = DecodeCue(Bytes(good.Bytes));
        ASSERT_TRUE(cue.has_value());
        EXPECT_EQ(cue->Format(), good.Format);
        EXPECT_EQ(Text(cue->Samples()), good.Samples);

        // Its image is a plain WAV file of the same format and samples, whatever the original
        // held besides.
        const std::optional<TDecodedCue> again = DecodeCue(cue->WaveImage());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->Format(), good.Format);
        EXPECT_EQ(Text(again->Samples()), good.Samples);
        // The header of the image is 12 bytes of RIFF and WAVE, 24 of fmt chunk and 8 of data
        // chunk header. With 96 sample bytes the image has 140.
        EXPECT_EQ(cue->WaveImage().size(), 44 + good.Samples.size());
    }
}

TEST(CueReader, BrokenFilesAreRefused) {
    const std::string good = Wave({});
    // A header claiming about 4 GB of data, then only 1,000 bytes.
    const std::string claims4GB = Wave({.RiffSize = 0xfffffff0U, .DataSize = 0xffffff00U,
                                        .DataBytes = 1000});
    // The cuts follow the layout of the good file: the RIFF header ends at byte 12, the fmt chunk
    // at 36 and the data chunk's header at 44. Where a case sets only the data size, the RIFF size
    // stays true, so the data size alone must cause the refusal. An odd 97 bytes at 16 bits splits
    // a sample and is refused, while the 10 stereo bytes among the good files are five whole
    // samples and lose just the part frame.
    const TBrokenCase cases[] = {
        {"empty", ""},
        {"text", "not a sound\n"},
        {"cut inside RIFF", good.substr(0, 10)},
        {"cut inside fmt", good.substr(0, 30)},
        {"cut before data", good.substr(0, 36)},
        {"cut inside the data chunk's header", good.substr(0, 40)},
        {"4 GB claimed, 1,000 bytes there", claims4GB},
        {"RIFF size of 4 GB", Wave({.RiffSize = 0xfffffff0U})},
        {"RIFF size of 64 MiB", Wave({.RiffSize = 64U << 20})},
        {"RIFF size 0", Wave({.RiffSize = 0})},
        {"data size of 4 GB", Wave({.DataSize = 0xfffffff0U})},
        {"data a sample past the end", Wave({.DataSize = 98, .DataBytes = 96})},
        {"data twice as long as the file", Wave({.DataSize = 192})},
        {"data size 0", Wave({.DataSize = 0, .DataBytes = 0})},
        {"odd data size at 16 bits", Wave({.DataBytes = 97})},
        {"RIFX", Wave({.Riff = "RIFX"})},
        {"not WAVE", Wave({.Wave = "AVI "})},
        {"PCM with an 18-byte fmt chunk", Wave({.FormatSize = 18})},
        {"extensible format", Wave({.FormatSize = 40, .FormatTag = 0xfffe, .Channels = 8})},
        {"float format", Wave({.FormatTag = 3, .Bits = 32})},
        {"24 bits", Wave({.Bits = 24})},
        {"no channels", Wave({.Channels = 0})},
        {"rate 0", Wave({.Rate = 0})},
        {"a byte rate beyond 32 bits", Wave({.Channels = 65535, .Rate = 0x7fffffffU})},
        {"empty chunk before fmt", Wave({.Before = Chunk("LIST", 0)})},
        {"chunk before fmt past the end", Wave({.Before = std::string("LIST\xff\xff\x00\x00", 8)})},
        {"chunk before fmt of 4 GB", Wave({.Before = std::string("LIST\xf0\xff\xff\xff", 8)})},
        {"no data chunk", good.substr(0, 36) + Chunk("LIST", 20)},
        {"Ogg", "OggS" + std::string(200, '\0')},
    };
    for (const TBrokenCase& broken : cases) {
        SCOPED_TRACE(broken.Name);
        EXPECT_FALSE(DecodeCue(Bytes(broken.Bytes)).has_value());
    }
}

TEST(CueReader, ReadsOnlyRegularFilesAndNeverBlocks) {
    TScratchFolder scratch;
    const std::string good = scratch.File("good.wav");
    WriteTone(good, 440, 0.1);
    const std::string claims4GB = scratch.File("4gb.wav");
    // The same false sizes as in the table of broken files, this time on disk, so that the path
    // through ReadCueFile has to refuse them too.
    WriteBytes(claims4GB,
               Wave({.RiffSize = 0xfffffff0U, .DataSize = 0xffffff00U, .DataBytes = 1000}));
    struct TPathCase {
        const char* Name;
        std::string Path;
        // Whether ReadCueFile must return a cue for this path.
        bool Read;
    };
    std::vector<TPathCase> cases = {
        {"a generated tone", good, true},
        {"4 GB claimed, 1,000 bytes there", claims4GB, false},
        {"a folder", scratch.Folder().string(), false},
        {"a missing file", scratch.File("missing.wav"), false},
        {"a missing folder", scratch.File("no folder/TYPE.wav"), false},
        {"an empty path", "", false},
    };
#ifdef _WIN32
    cases.push_back({"the NUL device", "\\\\.\\NUL", false});
#else
    const std::string fifo = scratch.File("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToGood = scratch.File("link-good.wav");
    const std::string linkToFifo = scratch.File("link-fifo.wav");
    // Links are judged by what they point to: the one to the tone must be read, the one to the
    // FIFO refused.
    std::filesystem::create_symlink(good, linkToGood);
    std::filesystem::create_symlink(fifo, linkToFifo);
    cases.insert(cases.end(), {
        {"a link to the tone", linkToGood, true},
        {"a FIFO (no writer: an ordinary open would block)", fifo, false},
        {"a link to the FIFO", linkToFifo, false},
        {"a character device", "/dev/zero", false},
        {"/dev/null", "/dev/null", false},
    });
#endif
    for (const TPathCase& path : cases) {
        SCOPED_TRACE(path.Name);
        EXPECT_EQ(ReadCueFile(path.Path).has_value(), path.Read);
    }
}

TEST(CueReader, EveryGeneratedCueIsRead) {
    for (int i = 0; i < SoundCueCount; ++i) {
        // The cast relies on the cues being numbered from 0 to SoundCueCount - 1 without gaps.
        const auto cue = static_cast<TSoundCue>(i);
        SCOPED_TRACE(CueFileName(cue));
        const std::optional<TDecodedCue> decoded = ReadCueFile(BuiltCuePath(cue));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->Format().BitsPerSample, 16);
        EXPECT_FALSE(decoded->Samples().empty());
    }
}

namespace {

// A store of one folder, with the key cue's file at hand.
class CueStoreTest : public ::testing::Test {
protected:
    // Paths() uses Scratch, and members are built in the order of their declaration, so Scratch
    // has to stay declared before Store.
    CueStoreTest() : Store(Paths()) {}

    // One path for each cue, at the index of the cue's value. The files need not exist yet: each
    // test writes the ones it wants.
    std::array<std::filesystem::path, SoundCueCount> Paths() const {
        std::array<std::filesystem::path, SoundCueCount> paths;
        for (int i = 0; i < SoundCueCount; ++i) {
            paths[static_cast<std::size_t>(i)] = Scratch.CueFile(static_cast<TSoundCue>(i));
        }
        return paths;
    }

    // Writes the key cue with the modification time given, in whole seconds.
    void WriteKeyCue(const std::string& bytes, std::chrono::seconds modifiedAgo) {
        const std::string path = Scratch.CueFile(scType);
        WriteBytes(path, bytes);
        // Set after the write, because writing moves the time to now. Equal values of modifiedAgo
        // give exactly equal times within one test.
        std::filesystem::last_write_time(path, Reference - modifiedAgo);
    }

    // The key cue's samples as the store has them now; "" for none.
    std::string KeySamples() {
        // Each call asks the store anew, so a change to the file since the last call shows here.
        const std::shared_ptr<const TDecodedCue> cue = Store.Get(scType);
        return cue ? Text(cue->Samples()) : "";
    }

    TScratchFolder Scratch;
    TCueStore Store;
    // Fixed once for each test and cut to whole seconds, so that a file system that keeps coarse
    // times gives back the same value.
    const std::filesystem::file_time_type Reference =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now());
};

} // namespace

TEST_F(CueStoreTest, ReadsAFileAgainOnlyWhenItsSizeOrTimeChanged) {
    const std::string first = Wave({.DataBytes = 96});
    std::string sameSize = first;
    // No bytes follow the data by default, so this changes the last sample byte and leaves the
    // header and the size alone.
    sameSize.back() = 'Z';
    ASSERT_EQ(sameSize.size(), first.size());

    WriteKeyCue(first, std::chrono::hours(1));
    ASSERT_EQ(KeySamples(), DataBytes(96));
    // A second owner of the decoded cue. It serves below to tell whether the store decoded again,
    // and whether a cue handed out earlier survives its replacement.
    const std::shared_ptr<const TDecodedCue> held = Store.Get(scType);

    // Other bytes, the same size and time: taken as the same file, not read again.
    WriteKeyCue(sameSize, std::chrono::hours(1));
    EXPECT_EQ(KeySamples(), DataBytes(96));
    EXPECT_EQ(Store.Get(scType), held) << "an unchanged file was decoded again";

    // The same bytes, a newer time: read again.
    WriteKeyCue(sameSize, std::chrono::minutes(1));
    EXPECT_EQ(KeySamples(), DataBytes(95) + "Z");
    // The cue handed out before is still whole.
    EXPECT_EQ(Text(held->Samples()), DataBytes(96));

    // Another size at the same time: read again.
    WriteKeyCue(Wave({.DataBytes = 48}), std::chrono::minutes(1));
    EXPECT_EQ(KeySamples(), DataBytes(48));
}

TEST_F(CueStoreTest, MissingAndBrokenFilesAreSilentUntilMended) {
    struct TStep {
        const char* Name;
        std::optional<std::string> Bytes; // nothing: no file
        std::string Samples;
    };
    // The steps run in order on one store, each starting from what the last one left in it. The
    // file broken in place has the same 140 bytes as the good one before it, so its newer time
    // alone reveals the change.
    const TStep steps[] = {
        {"no file yet", std::nullopt, ""},
        {"a good file appears", Wave({}), DataBytes(96)},
        {"broken in place", Wave({.DataSize = 0xffffff00U}), ""},
        {"broken the same way again", Wave({.DataSize = 0xffffff00U, .DataBytes = 98}), ""},
        {"removed", std::nullopt, ""},
        {"back, shorter", Wave({.DataBytes = 20}), DataBytes(20)},
    };
    // Goes down by an hour after each write, so the four files written are 10, 9, 8 and 7 hours
    // old and no two share a time.
    auto ago = std::chrono::hours(10);
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        // Removing a file that does not exist is no error, so the first step passes through here
        // too.
        std::filesystem::remove(Scratch.CueFile(scType));
        if (step.Bytes) {
            WriteKeyCue(*step.Bytes, ago);
            ago -= std::chrono::hours(1);
        }
        EXPECT_EQ(KeySamples(), step.Samples);
        EXPECT_EQ(Store.Get(scHand), nullptr) << "a cue whose file never existed";
    }
}
