// The waveOut output against Wine's real device (the test desktop's private sound server): when
// it opens, reopens and closes, and when it lets go of a cue's memory. Run a second time without a
// sound server (TECLANDIA_NO_SOUND_SERVER set), where only the last test runs.

#include "WaveOutOutput.h"

#include <cmath>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: only a hang ever reaches it.
constexpr auto Deadline = 10s;
constexpr DWORD IdleMs = 200;

// A quiet tone of the given format and length.
std::shared_ptr<const TDecodedCue> Tone(TCueFormat format, double seconds) {
    const auto frames = static_cast<std::size_t>(format.SampleRate * seconds);
    std::vector<unsigned char> samples;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double value = 0.1 * std::sin(frame * 2 * 3.14159265 * 440 / format.SampleRate);
        for (int channel = 0; channel < format.Channels; ++channel) {
            if (format.BitsPerSample == 8) {
                samples.push_back(static_cast<unsigned char>(128 + value * 127));
            } else {
                const auto sample = static_cast<std::int16_t>(value * 32767);
                samples.push_back(static_cast<unsigned char>(sample & 0xFF));
                samples.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
            }
        }
    }
    return std::make_shared<const TDecodedCue>(format, samples);
}

const TCueFormat Mono48k{1, 48000, 16};
const TCueFormat Stereo44k{2, 44100, 16};
const TCueFormat Mono8Bit{1, 22050, 8};

bool WithoutSoundServer() { return std::getenv("TECLANDIA_NO_SOUND_SERVER") != nullptr; }

class WaveOutOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (WithoutSoundServer()) {
            GTEST_SKIP() << "needs the sound server";
        }
    }
    // Lets the worker's part run as the player would: waits what the output asks, then tells it.
    void WaitUntilClosed() {
        const ULONGLONG deadline = GetTickCount64() + 10'000;
        while (Output.IsOpen() && GetTickCount64() < deadline) {
            Sleep(Output.IdleWaitMs());
            Output.Idle();
        }
    }

    TWaveOutOutput Output{IdleMs};
};

} // namespace

// The device opens at the first request, in that cue's format, and stays open for the next: each
// request cuts off the cue still sounding, and the output lets go of its memory.
TEST_F(WaveOutOutputTest, OpensAtTheFirstRequestAndAnotherRequestCutsOffTheLast) {
    EXPECT_FALSE(Output.IsOpen());
    EXPECT_EQ(Output.IdleWaitMs(), INFINITE) << "a closed device asked for an idle time";
    const auto first = Tone(Mono48k, 2.0);
    const auto second = Tone(Mono48k, 0.05);
    Output.Play(first);
    ASSERT_TRUE(Output.IsOpen()) << "the device did not open";
    EXPECT_EQ(first.use_count(), 2) << "the output does not keep the cue it plays";
    Output.Play(second);
    EXPECT_EQ(Output.Opens(), 1) << "a cue in the same format reopened the device";
    EXPECT_EQ(first.use_count(), 1) << "the two-second cue was not let go of";
    EXPECT_EQ(second.use_count(), 2);
    Output.Stop();
    EXPECT_EQ(second.use_count(), 1) << "Stop did not let go of the cue";
    EXPECT_TRUE(Output.IsOpen()) << "Stop closed the device";
}

// Closed once the idle time has passed after the cue ended, never before; the next request opens
// it again.
TEST_F(WaveOutOutputTest, ClosesWhenIdleAndTheNextRequestReopens) {
    const auto cue = Tone(Mono48k, 0.3);
    Output.Play(cue);
    ASSERT_TRUE(Output.IsOpen());
    const DWORD wait = Output.IdleWaitMs();
    EXPECT_GT(wait, IdleMs) << "the idle time does not count from the end of the cue";
    EXPECT_LE(wait, IdleMs + 300);
    Output.Idle();
    EXPECT_TRUE(Output.IsOpen()) << "closed before the idle time had passed";
    WaitUntilClosed();
    EXPECT_FALSE(Output.IsOpen()) << "not closed after the idle time";
    EXPECT_EQ(cue.use_count(), 1) << "closing did not let go of the cue";
    EXPECT_EQ(Output.IdleWaitMs(), INFINITE);
    Output.Play(cue);
    EXPECT_TRUE(Output.IsOpen());
    EXPECT_EQ(Output.Opens(), 2);
}

// A cue in another format than the open device's reopens it in that format; another cue in it
// does not.
TEST_F(WaveOutOutputTest, AnotherFormatReopensTheDevice) {
    const struct {
        TCueFormat Format;
        int Opens;
    } steps[] = {{Mono48k, 1}, {Stereo44k, 2}, {Stereo44k, 2}, {Mono8Bit, 3}, {Mono48k, 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Format.Channels * 100000 + step.Format.SampleRate);
        const auto cue = Tone(step.Format, 0.05);
        Output.Play(cue);
        EXPECT_TRUE(Output.IsOpen());
        EXPECT_EQ(Output.Opens(), step.Opens);
        EXPECT_EQ(cue.use_count(), 2) << "the cue was not handed to the device";
    }
}

// With no sound server no device opens: each request is silent, keeps nothing and returns, and
// the next one tries again. Only run without a sound server.
TEST(WaveOutWithoutSoundServer, RequestsAreSilentAndReturn) {
    if (!WithoutSoundServer()) {
        GTEST_SKIP() << "runs in its own entry, without a sound server";
    }
    TWaveOutOutput output(IdleMs);
    const auto cue = Tone(Mono48k, 0.05);
    auto requests = std::async(std::launch::async, [&] {
        for (int i = 0; i < 3; ++i) {
            output.Play(cue);
        }
    });
    ASSERT_EQ(requests.wait_for(Deadline), std::future_status::ready)
        << "a device that cannot open held up the request";
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(output.Opens(), 0);
    EXPECT_EQ(cue.use_count(), 1) << "a silent request kept the cue";
    EXPECT_EQ(output.IdleWaitMs(), INFINITE);
}
