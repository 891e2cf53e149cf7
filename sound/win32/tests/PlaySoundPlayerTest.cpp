// The PlaySound player: its thread hand-over with a stand-in for PlaySound that can be held
// inside the call (as the first PlaySound of a process is while it opens the device), and the
// real PlaySound under Wine with files that are missing, broken or fine.

#include "PlaySoundPlayer.h"
#include "TestSounds.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using namespace std::chrono_literals;

// Generous: only a hang or a lost request ever reaches it.
constexpr auto Deadline = 10s;

// Stands in for PlaySound: records each call and, while held, keeps the caller inside it.
struct TStandIn {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::wstring> Calls;
    bool Held = false;

    void Reset() {
        std::lock_guard lock(Lock);
        Calls.clear();
        Held = false;
    }
    void Hold() {
        std::lock_guard lock(Lock);
        Held = true;
    }
    void Release() {
        std::lock_guard lock(Lock);
        Held = false;
        Changed.notify_all();
    }
    bool WaitForCalls(std::size_t count) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, Deadline, [&] { return Calls.size() >= count; });
    }
    std::vector<std::wstring> Snapshot() {
        std::lock_guard lock(Lock);
        return Calls;
    }
};

TStandIn StandIn;

void PlayThroughStandIn(const wchar_t* path) {
    std::unique_lock lock(StandIn.Lock);
    StandIn.Calls.emplace_back(path);
    StandIn.Changed.notify_all();
    StandIn.Changed.wait(lock, [] { return !StandIn.Held; });
}

// The folder the stand-in players play from, with an accent that must reach PlaySound intact.
constexpr const char* StandInFolder = "C:\\sons de lição\\";
const std::wstring StandInWideFolder = L"C:\\sons de lição\\";

std::wstring StandInPath(TSoundCue cue) {
    return StandInWideFolder + std::wstring(CueFileName(cue).begin(), CueFileName(cue).end());
}

class PlaySoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { StandIn.Reset(); }
    // A test that failed while holding must not leave a worker inside the stand-in.
    void TearDown() override { StandIn.Release(); }
};

} // namespace

// winmm, and the audio compression manager it starts, cost every start-up under Wine: the player
// loads it with the first request, and a program that never plays never loads it.
TEST(PlaySoundPlayerLoading, WinmmIsLoadedByTheFirstRequestOnly) {
    ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr)
        << "winmm was loaded when the program started: linked instead of loaded on demand";
    PlayFileAsync(L"C:\\no-such-folder\\TYPE.wav");
    EXPECT_NE(GetModuleHandleW(L"winmm.dll"), nullptr) << "a request did not load winmm";
}

TEST_F(PlaySoundPlayerTest, PlayReturnsWhileTheWorkerIsInsidePlaySound) {
    TPlaySoundPlayer player(StandInFolder, PlayThroughStandIn);
    ASSERT_TRUE(player.Start());
    StandIn.Hold();
    player.Play(scType);
    ASSERT_TRUE(StandIn.WaitForCalls(1));

    // Played from another thread, so that a Play that waits for the worker fails instead of hanging.
    auto requests = std::async(std::launch::async, [&player] {
        for (int i = 0; i < 1000; ++i) {
            player.Play(static_cast<TSoundCue>(i % SoundCueCount));
        }
    });
    EXPECT_EQ(requests.wait_for(Deadline), std::future_status::ready)
        << "Play waited for PlaySound";
    StandIn.Release();
    requests.wait();
}

TEST_F(PlaySoundPlayerTest, TheLatestRequestWinsAndReachesPlaySoundAsWideText) {
    {
        TPlaySoundPlayer player(StandInFolder, PlayThroughStandIn);
        ASSERT_TRUE(player.Start());
        StandIn.Hold();
        player.Play(scType);
        ASSERT_TRUE(StandIn.WaitForCalls(1));
        player.Play(scHand);
        player.Play(scRedLert);
        player.Play(scApplause);
        StandIn.Release();
        ASSERT_TRUE(StandIn.WaitForCalls(2));
        // Leaving the scope waits for the idle worker, so a stray third call would be seen.
    }
    EXPECT_EQ(StandIn.Snapshot(),
              (std::vector<std::wstring>{L"C:\\sons de lição\\TYPE.wav",
                                         L"C:\\sons de lição\\APPLAUSE.wav"}));
}

TEST_F(PlaySoundPlayerTest, ShuttingDownLeavesAWorkerThatIsStuckInPlaySound) {
    auto player = std::make_unique<TPlaySoundPlayer>(StandInFolder, PlayThroughStandIn);
    ASSERT_TRUE(player->Start());
    StandIn.Hold();
    player->Play(scType);
    ASSERT_TRUE(StandIn.WaitForCalls(1));
    player->Play(scHand);

    auto shutdown = std::async(std::launch::async, [&player] { player.reset(); });
    EXPECT_EQ(shutdown.wait_for(Deadline), std::future_status::ready)
        << "shutting down waited for PlaySound";
    StandIn.Release();
    shutdown.wait();
    // The request pending at shutdown is dropped, not played by the worker left behind.
    EXPECT_EQ(StandIn.Snapshot(), std::vector<std::wstring>{StandInPath(scType)});
}

// The program starts the worker only once its window is on screen: a key typed before that is
// still heard, once, and a player that never started shuts down at once.
TEST_F(PlaySoundPlayerTest, ARequestBeforeStartIsPlayedOnceTheWorkerStarts) {
    {
        TPlaySoundPlayer player(StandInFolder, PlayThroughStandIn);
        player.Play(scType);
        Sleep(50);
        EXPECT_TRUE(StandIn.Snapshot().empty()) << "a worker ran before Start";
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.Start()) << "a second Start is not a no-op";
        ASSERT_TRUE(StandIn.WaitForCalls(1));
    }
    EXPECT_EQ(StandIn.Snapshot(), std::vector<std::wstring>{StandInPath(scType)});
}

TEST_F(PlaySoundPlayerTest, APlayerNeverStartedShutsDownAtOnceAndPlaysNothing) {
    const ULONGLONG before = GetTickCount64();
    {
        TPlaySoundPlayer player(StandInFolder, PlayThroughStandIn);
        player.Play(scHand);
    }
    // The wait for a worker is 250 ms: a player that waited for one it never had would reach it.
    EXPECT_LT(GetTickCount64() - before, 200u);
    Sleep(50);
    EXPECT_TRUE(StandIn.Snapshot().empty());
}

TEST(PlaySoundPath, ConvertsUtf8AndDropsWhatWouldNameAnotherFile) {
    struct TCase {
        const char* Name;
        std::string Path;
        std::optional<std::wstring> Expected;
    };
    const TCase cases[] = {
        {"cue path", "C:\\teclandia\\som\\TYPE.wav", L"C:\\teclandia\\som\\TYPE.wav"},
        {"accents", "C:\\sons\\ação é ü.wav", L"C:\\sons\\ação é ü.wav"},
        {"outside the BMP", "C:\\\xF0\x9F\x8E\xB5.wav", L"C:\\\U0001F3B5.wav"},
        {"empty", "", L""},
        {"4 KiB", std::string(4096, 'a'), std::wstring(4096, L'a')},
        {"longer, whole", std::string(5000, 'a'), std::wstring(5000, L'a')},
        {"NUL inside", std::string("C:\\som\\TYPE.wav\0.evil", 22), std::nullopt},
        {"Latin-1, not UTF-8", "C:\\som\\a\xE7\xE3o.wav", std::nullopt},
        {"cut sequence", "C:\\som\\\xC3", std::nullopt},
        {"overlong slash", "C:\\som\\\xC0\xAF.wav", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlaySoundPath(c.Path), c.Expected);
    }
}

TEST_F(PlaySoundPlayerTest, AFolderThatIsNotUtf8OrHoldsANulPlaysNothing) {
    const std::string folders[] = {
        "C:\\som\\a\xE7\xE3o\\",
        std::string("C:\\som\0.evil\\", 13),
    };
    for (const std::string& folder : folders) {
        TPlaySoundPlayer player(folder, PlayThroughStandIn);
        player.Start();
        for (int i = 0; i < SoundCueCount; ++i) {
            player.Play(static_cast<TSoundCue>(i));
            Wait(0.05); // the worker takes each request before the next
        }
    }
    // A good player after them: its request is the only call.
    {
        TPlaySoundPlayer player(StandInFolder, PlayThroughStandIn);
        ASSERT_TRUE(player.Start());
        player.Play(scAlert);
        ASSERT_TRUE(StandIn.WaitForCalls(1));
    }
    EXPECT_EQ(StandIn.Snapshot(), std::vector<std::wstring>{StandInPath(scAlert)});
}

// PlaySound itself, under Wine's sound driver (a private PulseAudio server inside the test
// desktop, or none): no file may crash the program or keep its player from shutting down.
TEST(PlaySoundPlayerWithPlaySound, MissingBrokenAndGoodFilesNeitherCrashNorStall) {
    TScratchFolder folder;
    // scType: no file
    WriteBytes(folder.CueFile(scHand), "RIFF\x10\0\0\0WAVEfmt nonsense");
    WriteBytes(folder.CueFile(scRedLert), "");
    WriteTone(folder.CueFile(scAlert), 880, 0.05);
    CopyBuiltCue(scType, folder.CueFile(scCongrats));
    const TSoundCue requests[] = {scType, scHand, scRedLert, scAlert, scCongrats, scType};
    auto run = std::async(std::launch::async, [&] {
        TPlaySoundPlayer player(folder.CueFolder());
        player.Start();
        for (const TSoundCue cue : requests) {
            player.Play(cue);
            Wait(0.1);
        }
    });
    EXPECT_EQ(run.wait_for(Deadline), std::future_status::ready);
}
