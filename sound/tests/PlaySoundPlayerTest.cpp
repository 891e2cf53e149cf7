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
    TPlaySoundPlayer player(PlayThroughStandIn);
    StandIn.Hold();
    player.Play("C:\\som\\first.wav");
    ASSERT_TRUE(StandIn.WaitForCalls(1));

    // Played from another thread, so that a Play that waits for the worker fails instead of hanging.
    auto requests = std::async(std::launch::async, [&player] {
        for (int i = 0; i < 1000; ++i) {
            player.Play("C:\\som\\key" + std::to_string(i) + ".wav");
        }
    });
    EXPECT_EQ(requests.wait_for(Deadline), std::future_status::ready)
        << "Play waited for PlaySound";
    StandIn.Release();
    requests.wait();
}

TEST_F(PlaySoundPlayerTest, TheLatestRequestWinsAndReachesPlaySoundAsWideText) {
    {
        TPlaySoundPlayer player(PlayThroughStandIn);
        StandIn.Hold();
        player.Play("C:\\som\\first.wav");
        ASSERT_TRUE(StandIn.WaitForCalls(1));
        player.Play("C:\\som\\second.wav");
        player.Play("C:\\som\\third.wav");
        player.Play("C:\\som\\lição.wav");
        StandIn.Release();
        ASSERT_TRUE(StandIn.WaitForCalls(2));
        // Leaving the scope waits for the idle worker, so a stray third call would be seen.
    }
    EXPECT_EQ(StandIn.Snapshot(),
              (std::vector<std::wstring>{L"C:\\som\\first.wav", L"C:\\som\\lição.wav"}));
}

TEST_F(PlaySoundPlayerTest, ShuttingDownLeavesAWorkerThatIsStuckInPlaySound) {
    auto player = std::make_unique<TPlaySoundPlayer>(PlayThroughStandIn);
    StandIn.Hold();
    player->Play("C:\\som\\first.wav");
    ASSERT_TRUE(StandIn.WaitForCalls(1));
    player->Play("C:\\som\\never.wav");

    auto shutdown = std::async(std::launch::async, [&player] { player.reset(); });
    EXPECT_EQ(shutdown.wait_for(Deadline), std::future_status::ready)
        << "shutting down waited for PlaySound";
    StandIn.Release();
    shutdown.wait();
    // The request pending at shutdown is dropped, not played by the worker left behind.
    EXPECT_EQ(StandIn.Snapshot(), std::vector<std::wstring>{L"C:\\som\\first.wav"});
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
        {"longest taken", std::string(MaxPlaySoundPathLength, 'a'),
         std::wstring(MaxPlaySoundPathLength, L'a')},
        {"one byte too long", std::string(MaxPlaySoundPathLength + 1, 'a'), std::nullopt},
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

// PlaySound itself, under Wine's sound driver (a private PulseAudio server inside the test
// desktop, or none): no file may crash the program or keep its player from shutting down.
TEST(PlaySoundPlayerWithPlaySound, MissingBrokenAndGoodFilesNeitherCrashNorStall) {
    TScratchFolder folder;
    WriteBytes(folder.File("broken.wav"), "RIFF\x10\0\0\0WAVEfmt nonsense");
    WriteBytes(folder.File("empty.wav"), "");
    WriteTone(folder.File("tone.wav"), 880, 0.05);
    const std::string requests[] = {
        folder.File("missing.wav"), folder.File("broken.wav"), folder.File("empty.wav"),
        folder.File("tone.wav"),    BuiltCuePath(scType),      folder.File("missing.wav"),
    };
    auto run = std::async(std::launch::async, [&] {
        TPlaySoundPlayer player;
        for (const std::string& path : requests) {
            player.Play(path);
            Wait(0.1);
        }
    });
    EXPECT_EQ(run.wait_for(Deadline), std::future_status::ready);
}
