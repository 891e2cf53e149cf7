// The PlaySound player: its thread hand-over with a stand-in for PlaySound that can be held
// inside the call (as the first PlaySound of a process is while it opens the device), what it
// hands PlaySound for good, broken and changed files, and the real PlaySound under Wine with
// files that are missing, broken or fine.

#include "CueFile.h"
#include "PlaySoundPlayer.h"
#include "TestSounds.h"
#include "WaveFile.h"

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

using TImage = std::vector<unsigned char>;

// Stands in for PlaySound: records each image (empty: a stop) and, while held, keeps the caller
// inside it.
struct TStandIn {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TImage> Calls;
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
    // The size of each image handed over, 0 for a stop.
    std::vector<std::size_t> Sizes() {
        std::lock_guard lock(Lock);
        std::vector<std::size_t> sizes;
        for (const TImage& image : Calls) {
            sizes.push_back(image.size());
        }
        return sizes;
    }
    // The same without the stops.
    std::vector<std::size_t> PlayedSizes() {
        std::vector<std::size_t> sizes = Sizes();
        std::erase(sizes, std::size_t{0});
        return sizes;
    }
    std::vector<TImage> Snapshot() {
        std::lock_guard lock(Lock);
        return Calls;
    }
};

TStandIn StandIn;

void PlayThroughStandIn(std::span<const unsigned char> image) {
    std::unique_lock lock(StandIn.Lock);
    StandIn.Calls.emplace_back(image.begin(), image.end());
    StandIn.Changed.notify_all();
    StandIn.Changed.wait(lock, [] { return !StandIn.Held; });
}

constexpr std::size_t WaveHeaderBytes = 44;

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
    void SetUp() override { StandIn.Reset(); }
    // A test that failed while holding must not leave a worker inside the stand-in.
    void TearDown() override { StandIn.Release(); }

    static std::size_t SampleCount(TSoundCue cue) { return 100 * (static_cast<std::size_t>(cue) + 1); }
    // The size of the image of a cue as the folder holds it at first.
    static std::size_t ImageSize(TSoundCue cue) { return WaveHeaderBytes + 2 * SampleCount(cue); }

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
};

} // namespace

// winmm, and the audio compression manager it starts, cost every start-up under Wine: the player
// loads it with the first request, and a program that never plays never loads it.
TEST(PlaySoundPlayerLoading, WinmmIsLoadedByTheFirstRequestOnly) {
    ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr)
        << "winmm was loaded when the program started: linked instead of loaded on demand";
    PlayWaveImageAsync({});
    EXPECT_NE(GetModuleHandleW(L"winmm.dll"), nullptr) << "a request did not load winmm";
}

TEST_F(PlaySoundPlayerTest, PlayReturnsWhileTheWorkerIsInsidePlaySound) {
    TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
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

TEST_F(PlaySoundPlayerTest, TheLatestRequestWinsAndItsFileIsFoundInAnAccentedFolder) {
    {
        TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
        ASSERT_TRUE(player.Start());
        StandIn.Hold();
        player.Play(scType);
        ASSERT_TRUE(StandIn.WaitForCalls(1));
        player.Play(scHand);
        player.Play(scRedLert);
        player.Play(scApplause);
        StandIn.Release();
        ASSERT_TRUE(StandIn.WaitForCalls(2));
        // Leaving the scope waits for the idle worker, so a stray third cue would be seen.
    }
    EXPECT_EQ(StandIn.PlayedSizes(),
              (std::vector<std::size_t>{ImageSize(scType), ImageSize(scApplause)}));
}

TEST_F(PlaySoundPlayerTest, ShuttingDownLeavesAWorkerThatIsStuckInPlaySound) {
    auto player = std::make_unique<TPlaySoundPlayer>(Utf8Folder(), PlayThroughStandIn);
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
    // The worker left behind stops its cue before its memory goes, and plays no more: the
    // request pending at shutdown is dropped.
    ASSERT_TRUE(StandIn.WaitForCalls(2));
    Wait(0.1);
    EXPECT_EQ(StandIn.Sizes(), (std::vector<std::size_t>{ImageSize(scType), 0}));
}

// PlaySound gets only the canonical image of a file the reader accepted: a broken file becomes a
// stop, which cuts off the cue still sounding as any request does.
TEST_F(PlaySoundPlayerTest, OnlyAcceptedCuesReachPlaySoundAndBrokenOnesStopTheLast) {
    WriteFile(File(scHand), Claims4GB());
    std::filesystem::remove(File(scRedLert));
    // A good file with a chunk before its format.
    std::string withList("RIFF\x36\0\0\0WAVELIST\x04\0\0\0abcdfmt \x10\0\0\0\x01\0\x01\0"
                         "\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\x06\0\0\0",
                         56);
    withList += std::string("\x01\x02\x03\x04\x05\x06", 6);
    WriteFile(File(scAlert), withList);

    {
        TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
        ASSERT_TRUE(player.Start());
        const TSoundCue requests[] = {scType, scHand, scAlert, scRedLert};
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            player.Play(requests[i]);
            ASSERT_TRUE(StandIn.WaitForCalls(i + 1));
        }
    }
    const std::vector<TImage> calls = StandIn.Snapshot();
    ASSERT_EQ(StandIn.Sizes(), (std::vector<std::size_t>{ImageSize(scType), 0,
                                                         WaveHeaderBytes + 6, 0}));
    const std::optional<TDecodedCue> alert = DecodeCue(calls[2]);
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(std::string(alert->Samples().begin(), alert->Samples().end()),
              "\x01\x02\x03\x04\x05\x06");
}

// PlaySound reads the image while it plays: a cue whose file changed is stopped before the image
// the store let go of is freed, and an unchanged one is played again from the same image.
TEST_F(PlaySoundPlayerTest, AChangedFileIsStoppedBeforeItsImageIsFreed) {
    TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
    ASSERT_TRUE(player.Start());
    player.Play(scType);
    ASSERT_TRUE(StandIn.WaitForCalls(1));
    player.Play(scType);
    ASSERT_TRUE(StandIn.WaitForCalls(2));
    WriteCue(scType, 333);
    player.Play(scType);
    ASSERT_TRUE(StandIn.WaitForCalls(4));
    const std::vector<TImage> calls = StandIn.Snapshot();
    EXPECT_EQ(StandIn.Sizes(), (std::vector<std::size_t>{ImageSize(scType), ImageSize(scType), 0,
                                                         WaveHeaderBytes + 2 * 333}));
}

// The program starts the worker only once its window is on screen: a key typed before that is
// still heard, once, and a player that never started shuts down at once.
TEST_F(PlaySoundPlayerTest, ARequestBeforeStartIsPlayedOnceTheWorkerStarts) {
    {
        TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
        player.Play(scType);
        Sleep(50);
        EXPECT_TRUE(StandIn.Snapshot().empty()) << "a worker ran before Start";
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.Start()) << "a second Start is not a no-op";
        ASSERT_TRUE(StandIn.WaitForCalls(1));
    }
    // Played once, then stopped as the player goes.
    EXPECT_EQ(StandIn.Sizes(), (std::vector<std::size_t>{ImageSize(scType), 0}));
}

TEST_F(PlaySoundPlayerTest, APlayerNeverStartedShutsDownAtOnceAndPlaysNothing) {
    const ULONGLONG before = GetTickCount64();
    {
        TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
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
    // A good player after them: its request is the only cue played.
    {
        TPlaySoundPlayer player(Utf8Folder(), PlayThroughStandIn);
        ASSERT_TRUE(player.Start());
        player.Play(scAlert);
        ASSERT_TRUE(StandIn.WaitForCalls(1));
        Wait(0.1);
    }
    EXPECT_EQ(StandIn.PlayedSizes(), std::vector<std::size_t>{ImageSize(scAlert)});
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
    // PlaySound given this file itself reads past its buffer and the process vanishes.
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
