// The Windows player: its thread hand-over with a stand-in output that can be held inside a call
// (as the worker is while the device opens), what it hands the output for good, broken and
// changed files and when it frees them, the idle time, and the real waveOut device under Wine
// with files that are missing, broken or fine.

#include "CueFile.h"
#include "PlaySoundPlayer.h"
#include "TestSounds.h"
#include "WaveFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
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

using TEvents = std::vector<std::string>;

// Stands in for the device: records each call as "play N" (N sample bytes), "stop", "close" or
// "idle", and, at the start of each call, "freed N" for each cue it was given that has been freed
// since; while held, it keeps the worker inside Play. Like the device it is "open" from a Play
// until Close or Idle, and asks for Idle after IdleWait while open.
class TStandIn final : public TCueOutput {
public:
    explicit TStandIn(DWORD idleWait = INFINITE) : IdleWait(idleWait) {}

    void Play(const std::shared_ptr<const TDecodedCue>& cue) noexcept override {
        std::unique_lock lock(Lock);
        Record(lock, "play " + std::to_string(cue->Samples().size()));
        if (std::none_of(Given.begin(), Given.end(),
                         [&](const TGiven& given) { return given.Address == cue.get(); })) {
            Given.push_back({cue, cue.get(), cue->Samples().size(), false});
        }
        PlayedSamples.emplace_back(cue->Samples().begin(), cue->Samples().end());
        Open = true;
        Changed.wait(lock, [this] { return !Held; });
    }
    void Stop() noexcept override {
        std::unique_lock lock(Lock);
        Record(lock, "stop");
    }
    void Close() noexcept override {
        std::unique_lock lock(Lock);
        Record(lock, "close");
        Open = false;
    }
    DWORD IdleWaitMs() noexcept override {
        std::lock_guard lock(Lock);
        return Open ? IdleWait : INFINITE;
    }
    void Idle() noexcept override {
        std::unique_lock lock(Lock);
        Record(lock, "idle");
        Open = false;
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
    // Waits until count events other than frees were recorded.
    bool WaitForCalls(std::size_t count) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, Deadline, [&] { return Calls >= count; });
    }
    bool WaitForEvent(const std::string& event) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, Deadline,
                                [&] { return std::find(Log.begin(), Log.end(), event) != Log.end(); });
    }
    TEvents Events() {
        std::lock_guard lock(Lock);
        return Log;
    }
    // The events without the frees.
    TEvents CallEvents() {
        TEvents events = Events();
        std::erase_if(events, [](const std::string& e) { return e.starts_with("freed"); });
        return events;
    }
    std::vector<std::string> Played() {
        std::lock_guard lock(Lock);
        return PlayedSamples;
    }

private:
    void Record(std::unique_lock<std::mutex>&, const std::string& call) {
        for (TGiven& given : Given) {
            if (!given.Freed && given.Cue.expired()) {
                given.Freed = true;
                given.Address = nullptr;
                Log.push_back("freed " + std::to_string(given.Bytes));
            }
        }
        Log.push_back(call);
        ++Calls;
        Changed.notify_all();
    }

    struct TGiven {
        std::weak_ptr<const TDecodedCue> Cue;
        const TDecodedCue* Address; // while not freed
        std::size_t Bytes;
        bool Freed;
    };

    const DWORD IdleWait;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TGiven> Given;
    std::vector<std::string> PlayedSamples;
    TEvents Log;
    std::size_t Calls = 0;
    bool Held = false;
    bool Open = false;
};

// A 16-bit mono file whose header claims about 4 GB of data, followed by only 1,000 bytes.
std::string Claims4GB() {
    std::string bytes(
        "RIFF\xf0\xff\xff\xffWAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0"
        "data\0\xff\xff\xff",
        44);
    return bytes.append(1000, '\x10');
}

// A folder of six cues of different lengths, whose name has accents that must reach the file
// system intact; the player is given it as UTF-8.
class PlaySoundPlayerTest : public ::testing::Test {
protected:
    PlaySoundPlayerTest() : Folder(Scratch.Folder() / std::filesystem::path(u8"sons de lição")) {
        std::filesystem::create_directory(Folder);
        for (int i = 0; i < SoundCueCount; ++i) {
            WriteCue(static_cast<TSoundCue>(i), SampleCount(static_cast<TSoundCue>(i)));
        }
    }
    // A test that failed while holding must not leave a worker inside the stand-in.
    void TearDown() override { StandIn->Release(); }

    static std::size_t SampleCount(TSoundCue cue) { return 100 * (static_cast<std::size_t>(cue) + 1); }
    // The stand-in's events for a cue as the folder holds it at first.
    static std::string Played(TSoundCue cue) { return "play " + std::to_string(2 * SampleCount(cue)); }
    static std::string Freed(TSoundCue cue) { return "freed " + std::to_string(2 * SampleCount(cue)); }

    std::filesystem::path File(TSoundCue cue) const { return Folder / CueFileName(cue); }
    // By its path, not a narrow string: that would lose the accents to the ANSI code page.
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteCue(TSoundCue cue, std::size_t samples) const {
        WriteMonoWave(File(cue), 48000, std::vector<std::int16_t>(samples, 1000));
    }
    std::string Utf8Folder() const {
        const std::u8string name = Folder.u8string();
        return std::string(name.begin(), name.end()) + "\\";
    }

    TScratchFolder Scratch;
    const std::filesystem::path Folder;
    std::shared_ptr<TStandIn> StandIn = std::make_shared<TStandIn>();
};

} // namespace

// winmm, and the audio compression manager it starts, cost every start-up under Wine: the player
// loads it with the first request, and a program that never plays never loads it. (First in this
// program: the tests with the device below load it.)
TEST(PlaySoundPlayerLoading, WinmmIsLoadedByTheFirstRequestOnly) {
    ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr)
        << "winmm was loaded when the program started: linked instead of loaded on demand";
    TScratchFolder folder;
    CopyBuiltCue(scType, folder.CueFile(scType));
    TPlaySoundPlayer player(folder.CueFolder());
    ASSERT_TRUE(player.Start());
    Wait(0.1);
    EXPECT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr) << "winmm was loaded before a request";
    player.Play(scType);
    const ULONGLONG deadline = GetTickCount64() + 10'000;
    while (GetModuleHandleW(L"winmm.dll") == nullptr && GetTickCount64() < deadline) {
        Sleep(10);
    }
    EXPECT_NE(GetModuleHandleW(L"winmm.dll"), nullptr) << "a request did not load winmm";
}

TEST_F(PlaySoundPlayerTest, PlayReturnsWhileTheWorkerIsInsideTheDevice) {
    TPlaySoundPlayer player(Utf8Folder(), StandIn);
    ASSERT_TRUE(player.Start());
    StandIn->Hold();
    player.Play(scType);
    ASSERT_TRUE(StandIn->WaitForCalls(1));

    // Played from another thread, so that a Play that waits for the worker fails instead of hanging.
    auto requests = std::async(std::launch::async, [&player] {
        for (int i = 0; i < 1000; ++i) {
            player.Play(static_cast<TSoundCue>(i % SoundCueCount));
        }
    });
    EXPECT_EQ(requests.wait_for(Deadline), std::future_status::ready)
        << "Play waited for the device";
    StandIn->Release();
    requests.wait();
}

TEST_F(PlaySoundPlayerTest, TheLatestRequestWinsAndItsFileIsFoundInAnAccentedFolder) {
    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        ASSERT_TRUE(player.Start());
        StandIn->Hold();
        player.Play(scType);
        ASSERT_TRUE(StandIn->WaitForCalls(1));
        player.Play(scHand);
        player.Play(scRedLert);
        player.Play(scApplause);
        StandIn->Release();
        ASSERT_TRUE(StandIn->WaitForCalls(2));
        // Leaving the scope waits for the idle worker, so a stray third cue would be seen.
    }
    EXPECT_EQ(StandIn->CallEvents(), (TEvents{Played(scType), Played(scApplause), "close"}));
}

TEST_F(PlaySoundPlayerTest, ShuttingDownLeavesAWorkerThatIsStuckInTheDevice) {
    auto player = std::make_unique<TPlaySoundPlayer>(Utf8Folder(), StandIn);
    ASSERT_TRUE(player->Start());
    StandIn->Hold();
    player->Play(scType);
    ASSERT_TRUE(StandIn->WaitForCalls(1));
    player->Play(scHand);

    auto shutdown = std::async(std::launch::async, [&player] { player.reset(); });
    EXPECT_EQ(shutdown.wait_for(Deadline), std::future_status::ready)
        << "shutting down waited for the device";
    StandIn->Release();
    shutdown.wait();
    // The worker left behind closes the device before its cue's memory goes, and plays no more:
    // the request pending at shutdown is dropped.
    ASSERT_TRUE(StandIn->WaitForCalls(2));
    Wait(0.1);
    EXPECT_EQ(StandIn->CallEvents(), (TEvents{Played(scType), "close"}));
}

// The device gets only the samples of a file the reader accepted: a broken file becomes a stop,
// which cuts off the cue still sounding as any request does.
TEST_F(PlaySoundPlayerTest, OnlyAcceptedCuesArePlayedAndBrokenOnesStopTheLast) {
    WriteFile(File(scHand), Claims4GB());
    std::filesystem::remove(File(scRedLert));
    // A good file with a chunk before its format.
    std::string withList("RIFF\x36\0\0\0WAVELIST\x04\0\0\0abcdfmt \x10\0\0\0\x01\0\x01\0"
                         "\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\x06\0\0\0",
                         56);
    withList += std::string("\x01\x02\x03\x04\x05\x06", 6);
    WriteFile(File(scAlert), withList);

    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        ASSERT_TRUE(player.Start());
        const TSoundCue requests[] = {scType, scHand, scAlert, scRedLert};
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            player.Play(requests[i]);
            ASSERT_TRUE(StandIn->WaitForCalls(i + 1));
        }
    }
    EXPECT_EQ(StandIn->CallEvents(),
              (TEvents{Played(scType), "stop", "play 6", "stop", "close"}));
    EXPECT_EQ(StandIn->Played().back(), "\x01\x02\x03\x04\x05\x06");
}

// The device reads a cue's memory while it plays: a cue whose file changed is freed only after
// the request for its new version (or for silence) has cut it off, and an unchanged one is
// played again from the same memory.
TEST_F(PlaySoundPlayerTest, AChangedFileIsFreedOnlyOnceTheDeviceLetGoOfIt) {
    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        ASSERT_TRUE(player.Start());
        player.Play(scType);
        ASSERT_TRUE(StandIn->WaitForCalls(1));
        player.Play(scType);
        ASSERT_TRUE(StandIn->WaitForCalls(2));
        WriteCue(scType, 333);
        player.Play(scType);
        ASSERT_TRUE(StandIn->WaitForCalls(3));
        std::filesystem::remove(File(scType));
        player.Play(scType);
        ASSERT_TRUE(StandIn->WaitForCalls(4));
    }
    EXPECT_EQ(StandIn->Events(), (TEvents{Played(scType), Played(scType), "play 666",
                                          Freed(scType), "stop", "freed 666", "close"}));
}

// The program starts the worker only once its window is on screen: a key typed before that is
// still heard, once, and a player that never started shuts down at once.
TEST_F(PlaySoundPlayerTest, ARequestBeforeStartIsPlayedOnceTheWorkerStarts) {
    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        player.Play(scType);
        Sleep(50);
        EXPECT_TRUE(StandIn->Events().empty()) << "a worker ran before Start";
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.Start()) << "a second Start is not a no-op";
        ASSERT_TRUE(StandIn->WaitForCalls(1));
    }
    // Played once, then the device closed as the player goes.
    EXPECT_EQ(StandIn->CallEvents(), (TEvents{Played(scType), "close"}));
}

TEST_F(PlaySoundPlayerTest, APlayerNeverStartedShutsDownAtOnceAndPlaysNothing) {
    const ULONGLONG before = GetTickCount64();
    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        player.Play(scHand);
    }
    // The wait for a worker is 250 ms: a player that waited for one it never had would reach it.
    EXPECT_LT(GetTickCount64() - before, 200u);
    Sleep(50);
    EXPECT_TRUE(StandIn->Events().empty());
}

// The worker lets an open device close once it has waited its idle time for a request, and asks
// no more while it is closed; the next request opens it again.
TEST_F(PlaySoundPlayerTest, TheWorkerLetsTheDeviceCloseWhenIdle) {
    auto standIn = std::make_shared<TStandIn>(20);
    TPlaySoundPlayer player(Utf8Folder(), standIn);
    ASSERT_TRUE(player.Start());
    Wait(0.1);
    EXPECT_TRUE(standIn->Events().empty()) << "a device never opened was told it is idle";
    player.Play(scType);
    ASSERT_TRUE(standIn->WaitForCalls(2));
    player.Play(scHand);
    ASSERT_TRUE(standIn->WaitForCalls(4));
    Wait(0.1);
    EXPECT_EQ(standIn->CallEvents(), (TEvents{Played(scType), "idle", Played(scHand), "idle"}));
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
        TPlaySoundPlayer player(folder, StandIn);
        player.Start();
        for (int i = 0; i < SoundCueCount; ++i) {
            player.Play(static_cast<TSoundCue>(i));
            Wait(0.05); // the worker takes each request before the next
        }
    }
    // A good player after them: its request is the only cue played.
    {
        TPlaySoundPlayer player(Utf8Folder(), StandIn);
        ASSERT_TRUE(player.Start());
        player.Play(scAlert);
        ASSERT_TRUE(StandIn->WaitForEvent(Played(scAlert)));
        Wait(0.1);
    }
    TEvents played = StandIn->CallEvents();
    std::erase_if(played, [](const std::string& e) { return !e.starts_with("play"); });
    EXPECT_EQ(played, TEvents{Played(scAlert)});
}

// The device itself, under Wine's sound driver (a private PulseAudio server inside the test
// desktop, or none): no file may crash the program or keep its player from shutting down.
TEST(PlaySoundPlayerWithTheDevice, MissingBrokenAndGoodFilesNeitherCrashNorStall) {
    TScratchFolder folder;
    // scType: no file
    WriteBytes(folder.CueFile(scHand), "RIFF\x10\0\0\0WAVEfmt nonsense");
    WriteBytes(folder.CueFile(scRedLert), "");
    WriteTone(folder.CueFile(scAlert), 880, 0.05);
    CopyBuiltCue(scType, folder.CueFile(scCongrats));
    // A device given this file's samples as its header claims them reads past them.
    WriteBytes(folder.CueFile(scApplause), Claims4GB());
    const TSoundCue requests[] = {scType,     scHand,     scRedLert, scAlert,
                                  scApplause, scCongrats, scApplause, scType};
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
