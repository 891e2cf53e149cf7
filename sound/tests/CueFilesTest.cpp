// Checks the cue files the build generated, as they will be installed.

#include "SoundCues.h"
#include "TestSounds.h"
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct TCueFileCase {
    TSoundCue Cue;
    double MaxSeconds;
};

// The key cue must end within 60 ms, the other five within 3 s. This table feeds both the
// parameterised tests and the determinism check, so a cue without a row here is covered by
// neither.
const TCueFileCase CueFileCases[] = {
    {scType, 0.060}, {scHand, 3.0},     {scRedLert, 3.0},
    {scAlert, 3.0},  {scCongrats, 3.0}, {scApplause, 3.0},
};

// GoogleTest finds this overload through the argument's type and prints the file name for a
// failing parameter instead of its raw bytes.
void PrintTo(const TCueFileCase& cueCase, std::ostream* out) {
    *out << CueFileName(cueCase.Cue);
}

// Root mean square, summed in double so that squares as large as 32768 * 32768 cannot overflow. An
// empty vector would give 0 / 0, so the caller asserts first that there are samples.
double Rms(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (const std::int16_t sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

class CueFileTest : public ::testing::TestWithParam<TCueFileCase> {};

} // namespace

TEST_P(CueFileTest, IsShortAudible16BitMonoPcmWithoutClipping) {
    const TWave wave = ReadWave(BuiltCuePath(GetParam().Cue));
    EXPECT_EQ(wave.Format.FormatTag, 1);
    EXPECT_EQ(wave.Format.Channels, 1);
    EXPECT_EQ(wave.Format.BitsPerSample, 16);
    EXPECT_TRUE(wave.Format.SampleRate == 44100 || wave.Format.SampleRate == 48000)
        << wave.Format.SampleRate;
    ASSERT_EQ(wave.Samples.size() * 2, wave.DataBytes);
    ASSERT_FALSE(wave.Samples.empty());

    const double seconds = static_cast<double>(wave.Samples.size()) / wave.Format.SampleRate;
    EXPECT_LE(seconds, GetParam().MaxSeconds);

    const auto [low, high] = std::minmax_element(wave.Samples.begin(), wave.Samples.end());
    // Widened to int before the sign change: a low of -32768 becomes 32768, which 16 bits cannot
    // hold.
    const int peak = std::max(-static_cast<int>(*low), static_cast<int>(*high));
    // With the next check this allows peaks from 3277 to 29490.
    EXPECT_LT(peak, 32767 * 0.9) << "too loud or clipped";
    EXPECT_GT(peak, 32767 * 0.1) << "too quiet";
    EXPECT_GT(Rms(wave.Samples), 300) << "nearly silent";
}

TEST_P(CueFileTest, StartsAndEndsSoftly) {
    // A cue that starts or stops at a high level is heard as a click.
    const TWave wave = ReadWave(BuiltCuePath(GetParam().Cue));
    ASSERT_GE(wave.Samples.size(), 2u);
    EXPECT_LT(std::abs(wave.Samples.front()), 200);
    EXPECT_LT(std::abs(wave.Samples.back()), 200);
}

INSTANTIATE_TEST_SUITE_P(GeneratedCues, CueFileTest, ::testing::ValuesIn(CueFileCases),
                         [](const auto& info) {
                             std::string name(CueFileName(info.param.Cue));
                             // Test names may hold only letters, digits and underscores, and
                             // GoogleTest advises against the underscores: RED_LERT.wav becomes
                             // RED_LERT here and REDLERT on the next line.
                             name.erase(name.find('.'));
                             std::erase(name, '_');
                             return name;
                         });

TEST(CueFiles, GeneratorIsDeterministic) {
    // Run the generator again into a scratch folder: the bytes must not change between builds.
    const TScratchFolder scratch;
    std::string command =
        std::string("\"") + TECLANDIA_MAKE_CUES + "\" \"" + scratch.Folder().string() + "\"";
#ifdef _WIN32
    // cmd.exe drops the first and the last quote of a line that starts with one.
    command = "\"" + command + "\"";
#endif
    // Both paths are quoted in the command so that spaces in them survive the shell.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const TCueFileCase& cueCase : CueFileCases) {
        SCOPED_TRACE(CueFileName(cueCase.Cue));
        const TWave built = ReadWave(BuiltCuePath(cueCase.Cue));
        const TWave again = ReadWave(scratch.File(std::string(CueFileName(cueCase.Cue))));
        EXPECT_EQ(built.Samples, again.Samples);
    }
}
