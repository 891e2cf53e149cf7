// The engine's mix format as the player reads it, and the cues converted to it: rates, channels
// and sample types, and the formats it declines.

#include "MixFormat.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <ks.h>
#include <ksmedia.h>

namespace {

// The STATIC_ macros expand to the GUID's initialiser, so these constants need no library that
// defines the GUIDs.
const GUID FloatSubformat = {STATIC_KSDATAFORMAT_SUBTYPE_IEEE_FLOAT};
const GUID IntegerSubformat = {STATIC_KSDATAFORMAT_SUBTYPE_PCM};
const GUID ALawSubformat = {STATIC_KSDATAFORMAT_SUBTYPE_ALAW};

// Container is the bits a sample occupies, valid the bits of it that carry sound. Block size
// follows the container: 2 channels of 32 bits make 8 bytes, whatever valid says. cbSize counts
// only the bytes after the WAVEFORMATEX part.
WAVEFORMATEXTENSIBLE Extensible(const GUID& subformat, WORD channels, DWORD rate, WORD container,
                                WORD valid) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = container;
    format.Format.nBlockAlign = static_cast<WORD>(channels * container / 8);
    format.Format.nAvgBytesPerSec = rate * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof format - sizeof format.Format;
    format.Samples.wValidBitsPerSample = valid;
    format.SubFormat = subformat;
    return format;
}

// Returns the larger structure so that plain and extensible formats fit one table. cbSize stays 0,
// as nothing follows the plain header, and nAvgBytesPerSec stays 0 too, so the plain rows also
// check that a format is accepted without it.
WAVEFORMATEXTENSIBLE Plain(WORD tag, WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = tag;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = bits;
    format.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    return format;
}

// A 16-bit cue of the samples given, interleaved.
TDecodedCue Cue16(int channels, int rate, const std::vector<std::int16_t>& samples) {
    // The samples are copied in the machine's byte order, low byte first on Windows, which is the
    // order of 16-bit PCM.
    std::vector<unsigned char> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return TDecodedCue(TCueFormat{channels, rate, 16}, bytes);
}

// Copies instead of casting the pointer, since a byte buffer may not be read as floats in place.
// Bytes after the last whole float are dropped, so tests that care about length check the count.
std::vector<float> Floats(const std::vector<unsigned char>& frames) {
    std::vector<float> values(frames.size() / 4);
    std::memcpy(values.data(), frames.data(), values.size() * 4);
    return values;
}

} // namespace

TEST(MixFormat, ReadsWhatTheEngineDescribesAndDeclinesTheRest) {
    struct TCase {
        const char* Name;
        WAVEFORMATEXTENSIBLE Format;
        std::optional<TMixFormat> Expected;
    };
    // The container picks the sample type: 24 valid bits in 32 are read as msInt32, while 24 in 24
    // are msInt24. Rows with nullopt each spoil one thing, such as the width, the channel count,
    // the rate, the subformat or the tag.
    const TCase cases[] = {
        {"float stereo 48 kHz, extensible (Windows and Wine)",
         Extensible(FloatSubformat, 2, 48000, 32, 32),
         TMixFormat{TMixFormat::msFloat32, 2, 48000}},
        {"float 5.1 44.1 kHz", Extensible(FloatSubformat, 6, 44100, 32, 32),
         TMixFormat{TMixFormat::msFloat32, 6, 44100}},
        {"PCM 16, extensible", Extensible(IntegerSubformat, 2, 48000, 16, 16),
         TMixFormat{TMixFormat::msInt16, 2, 48000}},
        {"PCM 24 in 32", Extensible(IntegerSubformat, 2, 96000, 32, 24),
         TMixFormat{TMixFormat::msInt32, 2, 96000}},
        {"PCM 24 packed", Extensible(IntegerSubformat, 1, 48000, 24, 24),
         TMixFormat{TMixFormat::msInt24, 1, 48000}},
        {"plain float", Plain(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32),
         TMixFormat{TMixFormat::msFloat32, 2, 48000}},
        {"plain PCM 16", Plain(WAVE_FORMAT_PCM, 1, 22050, 16), TMixFormat{TMixFormat::msInt16, 1, 22050}},
        {"64-bit float", Extensible(FloatSubformat, 2, 48000, 64, 64), std::nullopt},
        {"PCM 8", Plain(WAVE_FORMAT_PCM, 2, 48000, 8), std::nullopt},
        {"no channel", Extensible(FloatSubformat, 0, 48000, 32, 32), std::nullopt},
        {"no rate", Extensible(FloatSubformat, 2, 0, 32, 32), std::nullopt},
        {"another subformat", Extensible(ALawSubformat, 2, 48000, 16, 16), std::nullopt},
        {"another tag", Plain(WAVE_FORMAT_ADPCM, 2, 48000, 16), std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MixFormatOf(c.Format.Format), c.Expected);
    }
    WAVEFORMATEXTENSIBLE cut = Extensible(FloatSubformat, 2, 48000, 32, 32);
    // The subformat is still in memory behind the header, but cbSize now says that nothing
    // follows, and the reader has to go by cbSize.
    cut.Format.cbSize = 0;
    EXPECT_EQ(MixFormatOf(cut.Format), std::nullopt) << "an extensible format without its tail";
    WAVEFORMATEXTENSIBLE misaligned = Plain(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
    // Two channels of 4 bytes need 8 bytes a frame, so 6 contradicts the other fields.
    misaligned.Format.nBlockAlign = 6;
    EXPECT_EQ(MixFormatOf(misaligned.Format), std::nullopt) << "frames of another size";
}

TEST(MixFormat, AMonoCueIsPutOnTheFrontPairAndOtherChannelsStaySilent) {
    // Full scale is 32768: 16384 becomes 0.5 and -32768 exactly -1, values a float holds without
    // rounding, so the results can be compared for equality.
    const TDecodedCue cue = Cue16(1, 48000, {16384, -32768, 0});
    EXPECT_EQ(Floats(ConvertCue(cue, {TMixFormat::msFloat32, 2, 48000})),
              (std::vector<float>{0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f}));
    const std::vector<float> surround = Floats(ConvertCue(cue, {TMixFormat::msFloat32, 6, 48000}));
    // Three frames of six channels. It is an ASSERT because the next check reads the first six
    // values and must not run on a shorter result.
    ASSERT_EQ(surround.size(), 18u);
    EXPECT_EQ(std::vector<float>(surround.begin(), surround.begin() + 6),
              (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0}));
    EXPECT_EQ(Floats(ConvertCue(cue, {TMixFormat::msFloat32, 1, 48000})),
              (std::vector<float>{0.5f, -1.0f, 0.0f}));
}

TEST(MixFormat, AStereoCueIsMixedDownForAMonoDevice) {
    const TDecodedCue cue = Cue16(2, 48000, {16384, 0, -16384, -16384});
    // Each output frame is the mean of left and right: (0.5 + 0) / 2 = 0.25 and (-0.5 - 0.5) / 2 =
    // -0.5.
    EXPECT_EQ(Floats(ConvertCue(cue, {TMixFormat::msFloat32, 1, 48000})),
              (std::vector<float>{0.25f, -0.5f}));
    // With four channels there is no mixing: left and right keep their own places and the other
    // two are zero.
    EXPECT_EQ(Floats(ConvertCue(cue, {TMixFormat::msFloat32, 4, 48000})),
              (std::vector<float>{0.5f, 0, 0, 0, -0.5f, -0.5f, 0, 0}));
}

TEST(MixFormat, RatesAreConvertedByInterpolationAndTheLengthKept) {
    struct TCase {
        int CueRate;
        int DeviceRate;
        std::size_t CueFrames;
        std::size_t Expected;
    };
    // Expected is CueFrames * DeviceRate / CueRate: 441 * 48000 / 44100 = 480, and a single frame
    // at 8000 Hz becomes 24 at 192000 Hz.
    const TCase cases[] = {
        {48000, 48000, 480, 480}, {44100, 48000, 441, 480}, {22050, 48000, 2205, 4800},
        {11025, 44100, 100, 400}, {96000, 48000, 960, 480}, {8000, 192000, 1, 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.CueRate) + " to " + std::to_string(c.DeviceRate));
        // A constant cue of 8192, or 0.25, must stay 0.25 at both ends: interpolating between
        // equal samples changes nothing, and a fade or a read past the last frame would show.
        const TDecodedCue cue = Cue16(1, c.CueRate, std::vector<std::int16_t>(c.CueFrames, 8192));
        const std::vector<float> mixed =
            Floats(ConvertCue(cue, {TMixFormat::msFloat32, 1, c.DeviceRate}));
        // Stops here on a wrong length, as front and back need a vector that is not empty.
        ASSERT_EQ(mixed.size(), c.Expected);
        EXPECT_EQ(mixed.front(), 0.25f);
        EXPECT_EQ(mixed.back(), 0.25f);
    }
    // Half way between two cue frames at twice the rate.
    const TDecodedCue ramp = Cue16(1, 24000, {0, 16384});
    // The four output frames fall at cue positions 0, 0.5, 1 and 1.5. The last lies beyond the
    // final cue frame, so that frame's value is held rather than blended towards silence.
    EXPECT_EQ(Floats(ConvertCue(ramp, {TMixFormat::msFloat32, 1, 48000})),
              (std::vector<float>{0.0f, 0.25f, 0.5f, 0.5f}));
}

TEST(MixFormat, EachSampleTypeGetsFullScaleAndEightBitCuesAreCentred) {
    const TDecodedCue cue = Cue16(1, 48000, {32767, -32768});
    // Unchanged, only widened.
    EXPECT_EQ(ConvertCue(cue, {TMixFormat::msInt16, 1, 48000}),
              (std::vector<unsigned char>{0xff, 0x7f, 0x00, 0x80}));
    // Wider integers carry the 16-bit sample in their top bytes, low byte first: 32767 is 7fff, so
    // it becomes 00 ff 7f here and 00 00 ff 7f in 32 bits. The added low bytes are zero.
    EXPECT_EQ(ConvertCue(cue, {TMixFormat::msInt24, 1, 48000}),
              (std::vector<unsigned char>{0x00, 0xff, 0x7f, 0x00, 0x00, 0x80}));
    EXPECT_EQ(ConvertCue(cue, {TMixFormat::msInt32, 1, 48000}),
              (std::vector<unsigned char>{0x00, 0x00, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x80}));

    // Eight-bit samples are unsigned around 128: 128 gives 0, 0 gives -128 / 128 = -1, and 255
    // gives 127 / 128, about 0.992, which is why the last check allows a tolerance.
    const unsigned char eightBit[] = {128, 0, 255};
    const TDecodedCue low(TCueFormat{1, 48000, 8}, eightBit);
    const std::vector<float> mixed = Floats(ConvertCue(low, {TMixFormat::msFloat32, 1, 48000}));
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0], 0.0f);
    EXPECT_EQ(mixed[1], -1.0f);
    EXPECT_NEAR(mixed[2], 1.0f, 0.01f);
}

TEST(MixFormat, ALongCueIsCutAtTheLimitAndAnEmptyOneGivesNothing) {
    // Ten minutes of 8 kHz mono would be far more than the limit at 192 kHz float 8 channels.
    const std::vector<unsigned char> tenMinutes(8000 * 600, 128);
    const TDecodedCue cue(TCueFormat{1, 8000, 8}, tenMinutes);
    // Uncut, the 4,800,000 cue frames would become 24 times as many, 115,200,000 frames of 32
    // bytes, or about 3.7 GB.
    const TMixFormat big{TMixFormat::msFloat32, 8, 192000};
    const std::vector<unsigned char> mixed = ConvertCue(cue, big);
    EXPECT_LE(mixed.size(), MaxMixedBytes);
    // Together the three checks pin the size to the largest whole number of frames within the
    // limit: not above it, less than one frame below it, and no frame split.
    EXPECT_GT(mixed.size(), MaxMixedBytes - static_cast<std::size_t>(big.BytesPerFrame()));
    EXPECT_EQ(mixed.size() % static_cast<std::size_t>(big.BytesPerFrame()), 0u);
    EXPECT_TRUE(ConvertCue(Cue16(2, 48000, {}), {TMixFormat::msFloat32, 2, 48000}).empty());
}
