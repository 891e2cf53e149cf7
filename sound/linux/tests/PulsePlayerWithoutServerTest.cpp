// The real player where no sound server can be reached: every request must stay silent, print
// nothing, and neither block nor keep the player from going away.

#include "PulsePlayer.h"
#include "OutputCapture.h"
#include "TestSounds.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <vector>

namespace {

class PulsePlayerWithoutServer : public ::testing::Test {
protected:
    TScratchFolder Scratch;
};

} // namespace

TEST_F(PulsePlayerWithoutServer, CuesAndBrokenFilesPrintNothing) {
    // One folder of broken files, one missing, one whose name is far too long, and the real cues.
    WriteBytes(Scratch.CueFile(scType), "");
    WriteBytes(Scratch.CueFile(scHand), "not a sound\n");
    WriteBytes(Scratch.CueFile(scRedLert), std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    WriteTone(Scratch.CueFile(scAlert), 440, 1.0);
    std::filesystem::create_directory(Scratch.CueFile(scCongrats));
    // scApplause: no file
    const std::string folders[] = {
        Scratch.CueFolder(),
        Scratch.CueFolder() + "no folder/",
        std::string(5000, 'x') + "/",
        BuiltCueFolder(),
    };

    TOutputCapture output;
    {
        std::vector<std::unique_ptr<TPulsePlayer>> players;
        for (const std::string& folder : folders) {
            players.push_back(std::make_unique<TPulsePlayer>(folder));
            players.back()->Start();
            for (int i = 0; i < SoundCueCount; ++i) {
                players.back()->Play(static_cast<TSoundCue>(i));
                Wait(0.05); // let the worker try each one
            }
        }
        for (int i = 0; i < 1000; ++i) {
            players[static_cast<std::size_t>(i) % players.size()]->Play(
                static_cast<TSoundCue>(i % SoundCueCount));
        }
        Wait(0.2);
    }
    EXPECT_EQ(output.Finish(), "");
}

TEST_F(PulsePlayerWithoutServer, GoesAwayRightAfterARequest) {
    TOutputCapture output;
    for (int i = 0; i < 20; ++i) {
        TPulsePlayer player(BuiltCueFolder());
        player.Start();
        player.Play(scApplause);
    }
    { TPulsePlayer unused; }
    EXPECT_EQ(output.Finish(), "");
}

int main(int argc, char** argv) {
    // Before any thread exists, so that the sound library sees it when it connects.
    setenv("PULSE_SERVER", "unix:/nonexistent/teclandia/native", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
