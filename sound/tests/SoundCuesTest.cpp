/*
 * Checks how cues map to file names and paths, and how PlayCue passes requests to the installed
 * player. The path tests compare the library's answers with a table of exact spellings. The
 * request tests install a player that records cues instead of sounding them, then compare the
 * record with what was asked. The installed player is state shared by the whole program, so the
 * fixture removes it after each test.
 */
#include "SoundCues.h"
#include "TestSounds.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class TRecordingPlayer final : public TSoundPlayer {
public:
    void Play(TSoundCue cue) noexcept override { Requests.push_back(cue); }
    std::vector<TSoundCue> Requests;
};

struct TCueCase {
    TSoundCue Cue;
    const char* FileName;
};

const TCueCase CueCases[] = {
    {scType, "TYPE.wav"},   {scHand, "HAND.wav"},         {scRedLert, "RED_LERT.wav"},
    {scAlert, "ALERT.wav"}, {scCongrats, "CONGRATS.wav"}, {scApplause, "APPLAUSE.wav"},
};

class PlayCueTest : public ::testing::Test {
protected:
    // The installed pointer refers to a member of this fixture, which dies with the test, so it
    // must be cleared first.
    void TearDown() override { SetSoundPlayer(nullptr); }
    TRecordingPlayer Player;
};

} // namespace

TEST(CueTable, FileNamesAndPathsAreSpelledExactly) {
    // A new cue does not compile here until the table has a row for it.
    static_assert(std::size(CueCases) == SoundCueCount);
    const std::array<std::string, SoundCueCount> installed = CuePaths(SoundFolder());
    const std::array<std::string, SoundCueCount> elsewhere = CuePaths("/tmp/som à parte/");
    for (const TCueCase& cueCase : CueCases) {
        SCOPED_TRACE(cueCase.FileName);
        const auto index = static_cast<std::size_t>(cueCase.Cue);
        EXPECT_EQ(CueFileName(cueCase.Cue), std::string_view(cueCase.FileName));
        EXPECT_EQ(installed[index], std::string(SoundFolder()) + cueCase.FileName);
        EXPECT_EQ(elsewhere[index], std::string("/tmp/som à parte/") + cueCase.FileName);
    }
}

TEST(CueTable, SoundFolderIsAbsoluteAndEndsWithASeparator) {
    const std::string_view folder = SoundFolder();
#ifdef _WIN32
    EXPECT_EQ(folder, "C:\\teclandia\\som\\");
#else
    // Stops the test before front() and back() on an empty view, and rules out the bare root
    // folder.
    ASSERT_GE(folder.size(), 2u);
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.find("//"), std::string_view::npos);
#endif
}

TEST_F(PlayCueTest, HandsExactlyOneRequestWithTheCueToThePlayer) {
    SetSoundPlayer(&Player);
    for (const TCueCase& cueCase : CueCases) {
        SCOPED_TRACE(cueCase.FileName);
        Player.Requests.clear();
        PlayCue(cueCase.Cue);
        EXPECT_EQ(Player.Requests, std::vector<TSoundCue>{cueCase.Cue});
    }
}

TEST_F(PlayCueTest, RepeatedRequestsEachReachThePlayer) {
    SetSoundPlayer(&Player);
    PlayCue(scType);
    PlayCue(scType);
    PlayCue(scApplause);
    EXPECT_EQ(Player.Requests, (std::vector<TSoundCue>{scType, scType, scApplause}));
}

TEST_F(PlayCueTest, PlaysNothingWithoutAPlayer) {
    PlayCue(scType); // no player installed: nothing to reach, nothing to crash
    SetSoundPlayer(&Player);
    // Removing the player must take effect at once: the recorder still exists, so a request that
    // reached it would show.
    SetSoundPlayer(nullptr);
    PlayCue(scHand);
    EXPECT_TRUE(Player.Requests.empty());
}
