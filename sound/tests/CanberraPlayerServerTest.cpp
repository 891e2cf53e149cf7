// The real player against a real sound server: run through scripts/with-sound-server.sh, which
// gives this process a private PulseAudio server whose only sink is a null sink. What the player
// plays is recorded from that sink's monitor.

#include "CanberraPlayer.h"
#include "OutputCapture.h"
#include "SinkRecorder.h"
#include "TestSounds.h"
#include "WaveFile.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

double Seconds(std::size_t samples) {
    return static_cast<double>(samples) / SinkRate;
}

// Copies the samples [first, last), with both ends clamped to the recording, so a range wholly
// past the end comes out empty. `first` must not exceed `last`.
std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& samples, std::size_t first,
                                std::size_t last) {
    first = std::min(first, samples.size());
    last = std::min(last, samples.size());
    return {samples.begin() + static_cast<std::ptrdiff_t>(first),
            samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Gives each test its own running recorder and scratch folder. The recorder is optional so that it
// is built in SetUp(), where a failure to start becomes a fatal test failure and the test body is
// skipped.
class CanberraPlayerAtServer : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            Recorder.emplace();
        } catch (const std::exception& error) {
            FAIL() << error.what() << " (run this through scripts/with-sound-server.sh)";
        }
    }

    std::optional<TSinkRecorder> Recorder;
    TScratchFolder Scratch;
};

} // namespace

// Plays the cues one after another into a single recording and notes the sample position before
// each. Those positions later cut the recording into one slice per cue.
TEST_F(CanberraPlayerAtServer, EachGeneratedCueIsHeardToItsEnd) {
    TCanberraPlayer player;
    std::vector<std::size_t> starts;
    std::vector<double> audibleLengths; // above the threshold in the file itself
    for (int i = 0; i < SoundCueCount; ++i) {
        const std::string path = BuiltCuePath(static_cast<TSoundCue>(i));
        const TWave wave = ReadWave(path);
        const TSoundSpan inFile = FindSound(wave.Samples);
        // Measured in seconds at the file's own rate, so that it can be compared with a length
        // taken at the sink's rate.
        audibleLengths.push_back(static_cast<double>(inFile.Last - inFile.First) /
                                 wave.Format.SampleRate);
        starts.push_back(Recorder->SampleCount());
        player.Play(path);
        Wait(static_cast<double>(wave.Samples.size()) / wave.Format.SampleRate + 0.5);
    }
    // One position more than there are cues, so that starts[i + 1] also closes the last slice.
    starts.push_back(Recorder->SampleCount());
    const std::vector<std::int16_t> samples = Recorder->Stop();

    for (int i = 0; i < SoundCueCount; ++i) {
        SCOPED_TRACE(CueFileName(static_cast<TSoundCue>(i)));
        const TSoundSpan sound = FindSound(Slice(samples, starts[i], starts[i + 1]));
        ASSERT_TRUE(sound.Heard);
        // A cue audible for 1.0 s in its file must span at least 0.8 s at the sink.
        EXPECT_GE(Seconds(sound.Last - sound.First), audibleLengths[i] * 0.8);
    }
}

struct TCutOffCase {
    const char* Name;
    int KeyCuesBetween; // requests of the key cue sent, without pause, before the short tone
};

// GoogleTest finds this by argument lookup and shows the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const TCutOffCase& cutOff, std::ostream* out) {
    *out << cutOff.Name;
}

class CanberraPlayerCutOff : public CanberraPlayerAtServer,
                             public ::testing::WithParamInterface<TCutOffCase> {};

// The long tone sounds for about 0.6 s and the short one for 0.25 s, so a proper cut-off spans
// roughly 0.85 s, under the 1.6 s limit. Left alone, the long tone would fill most of the 3.1 s
// waited. The pitch near each end of the sound then tells which tone was heard there.
TEST_P(CanberraPlayerCutOff, LatestRequestCutsOffTheCueStillSounding) {
    const std::string longTone = Scratch.File("long.wav");
    const std::string shortTone = Scratch.File("short.wav");
    WriteTone(longTone, 440, 4.0);
    WriteTone(shortTone, 1760, 0.25);

    TCanberraPlayer player;
    const std::size_t start = Recorder->SampleCount();
    player.Play(longTone);
    // Long enough for the first pitch window below, which reaches 0.5 s into the sound.
    Wait(0.6);
    for (int i = 0; i < GetParam().KeyCuesBetween; ++i) {
        player.Play(BuiltCuePath(scType));
    }
    player.Play(shortTone);
    Wait(2.5); // the long tone, left alone, would sound through all of this
    const std::vector<std::int16_t> samples = Recorder->SamplesSince(start);

    const TSoundSpan sound = FindSound(samples);
    ASSERT_TRUE(sound.Heard);
    EXPECT_LT(Seconds(sound.Last - sound.First), 1.6) << "the long tone was not cut off";
    // The window runs from 0.1 s to 0.5 s after the first audible sample, which leaves out the
    // onset and stays within the long tone's 0.6 s.
    EXPECT_NEAR(
        ZeroCrossingFrequency(samples, sound.First + SinkRate / 10, sound.First + SinkRate / 2),
        440, 40)
        << "the long tone did not start";
    // From 0.125 s to 0.02 s before the last audible sample: inside the 0.25 s short tone, but
    // clear of its very end.
    EXPECT_NEAR(
        ZeroCrossingFrequency(samples, sound.Last - SinkRate / 8, sound.Last - SinkRate / 50), 1760,
        100)
        << "the last request was not heard to its end";
}

// The first case replaces the long tone directly; the second sends 200 requests in between, and
// the last request must still win.
INSTANTIATE_TEST_SUITE_P(Requests, CanberraPlayerCutOff,
                         ::testing::Values(TCutOffCase{"OneNewRequest", 0},
                                           TCutOffCase{"BurstOfKeyCues", 200}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CanberraPlayerAtServer, DestroyingThePlayerStopsItsCue) {
    const std::string longTone = Scratch.File("long.wav");
    WriteTone(longTone, 440, 4.0);
    const std::size_t start = Recorder->SampleCount();
    {
        TCanberraPlayer player;
        player.Play(longTone);
        Wait(0.6);
    }
    // Recording goes on after the player is gone. A tone that survived it would sound for up to
    // 2.6 s in all and break the 1.6 s limit.
    Wait(2.0);
    const TSoundSpan sound = FindSound(Recorder->SamplesSince(start));
    ASSERT_TRUE(sound.Heard);
    EXPECT_LT(Seconds(sound.Last - sound.First), 1.6);
}

struct TBadFileCase {
    const char* Name;
    const char* Bytes; // nullptr: the file is not created
    // Kept apart from Bytes because the contents include zero bytes, at which a plain C string
    // would end.
    std::size_t Size;
    bool MayBeHeard = false; // a cut-short data chunk may still yield its first samples
};

// One player takes every bad file in turn, so whatever a failed request leaves behind would show
// in the cases after it and in the good cue at the end.
TEST_F(CanberraPlayerAtServer, UnplayableFilesAreSilentPrintNothingAndLeaveThePlayerWorking) {
    // The first 44 bytes of a 1 s, 48000 Hz mono 16-bit file, then only 4 samples of data.
    static const char cutShort[] = "RIFF\x2c\x77\x01\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                   "\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00"
                                   "data\x00\x77\x01\x00\x10\x27\xf0\xd8\x10\x27\xf0\xd8";
    // The cut-short samples swing between 10000 and -10000, far above FindSound's default
    // threshold of 300, so that case may count as heard. Its size drops the literal's closing
    // zero.
    const TBadFileCase cases[] = {
        {"missing file", nullptr, 0},
        {"empty file", "", 0},
        {"text file", "not a sound\n", 12},
        {"cut inside the header", "RIFF\x24\x00\x00\x00WAVEfmt ", 16},
        {"data chunk cut short", cutShort, sizeof cutShort - 1, true},
    };

    TCanberraPlayer player;
    for (const TBadFileCase& badFile : cases) {
        SCOPED_TRACE(badFile.Name);
        const std::string path = Scratch.File("bad.wav");
        // All cases share one path, so the missing-file case holds wherever it stands in the
        // table.
        std::filesystem::remove(path);
        if (badFile.Bytes != nullptr) {
            WriteBytes(path, std::string(badFile.Bytes, badFile.Size));
        }
        const std::size_t start = Recorder->SampleCount();
        TOutputCapture output;
        player.Play(path);
        Wait(0.6);
        EXPECT_EQ(output.Finish(), "");
        const std::vector<std::int16_t> samples = Recorder->SamplesSince(start);
        if (!badFile.MayBeHeard) {
            EXPECT_FALSE(FindSound(samples).Heard);
        }
    }
    // A file in a folder that does not exist, and a folder in place of a file; these are checked
    // only for printed output.
    for (const std::string& path :
         {Scratch.File("no folder/TYPE.wav"), Scratch.Folder().string()}) {
        SCOPED_TRACE(path);
        TOutputCapture output;
        player.Play(path);
        Wait(0.3);
        EXPECT_EQ(output.Finish(), "");
    }

    const std::size_t start = Recorder->SampleCount();
    player.Play(BuiltCuePath(scType));
    Wait(0.6);
    EXPECT_TRUE(FindSound(Recorder->SamplesSince(start)).Heard)
        << "a good cue after the bad ones was not heard";
}
