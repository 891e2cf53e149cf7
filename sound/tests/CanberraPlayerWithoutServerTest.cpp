// The real player where no sound server can be reached: every request must stay silent, print
// nothing, and neither block nor keep the player from going away.

#include "CanberraPlayer.h"
#include "OutputCapture.h"
#include "TestSounds.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class CanberraPlayerWithoutServer : public ::testing::Test {
protected:
    TScratchFolder Scratch;
};

} // namespace

TEST_F(CanberraPlayerWithoutServer, CuesAndBrokenFilesPrintNothing) {
    WriteBytes(Scratch.File("empty.wav"), "");
    WriteBytes(Scratch.File("text.wav"), "not a sound\n");
    WriteBytes(Scratch.File("header.wav"), std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    WriteTone(Scratch.File("tone.wav"), 440, 1.0);
    std::vector<std::string> paths = {
        Scratch.File("missing.wav"), Scratch.File("no folder/TYPE.wav"),
        Scratch.File("empty.wav"),   Scratch.File("text.wav"),
        Scratch.File("header.wav"),  Scratch.File("tone.wav"),
        Scratch.Folder().string(),   std::string(5000, 'x'),
    };
    for (int i = 0; i < SoundCueCount; ++i) {
        paths.push_back(BuiltCuePath(static_cast<TSoundCue>(i)));
    }

    TOutputCapture output;
    {
        TCanberraPlayer player;
        for (const std::string& path : paths) {
            player.Play(path);
            Wait(0.05); // let the worker try each one
        }
        for (int i = 0; i < 1000; ++i) {
            player.Play(paths[static_cast<std::size_t>(i) % paths.size()]);
        }
        Wait(0.2);
    }
    EXPECT_EQ(output.Finish(), "");
}

TEST_F(CanberraPlayerWithoutServer, GoesAwayRightAfterARequest) {
    TOutputCapture output;
    for (int i = 0; i < 20; ++i) {
        TCanberraPlayer player;
        player.Play(BuiltCuePath(scApplause));
    }
    { TCanberraPlayer unused; }
    EXPECT_EQ(output.Finish(), "");
}

int main(int argc, char** argv) {
    // Before any thread exists, so that the sound library sees it when it connects.
    setenv("PULSE_SERVER", "unix:/nonexistent/teclandia/native", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
