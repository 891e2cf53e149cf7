// The WASAPI player: its state machine against a stand-in for the audio engine (a device that
// plays in real time, records every call, and can fail or hold any of them), what it writes for
// good, broken and changed files, and Wine's own engine with files that are missing, broken or
// fine.

#include "CueFile.h"
#include "TestSounds.h"
#include "WasapiPlayer.h"
#include "WaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <audioclient.h>
#include <psapi.h>
#include <tlhelp32.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Generous: only a hang or a lost request ever reaches it.
constexpr auto Deadline = 10s;

// The stand-in's device: 48 kHz float stereo and a 100 ms buffer, played in real time, signalling
// the stream's event every 10 ms while a stream is open (as Wine's engine does, even stopped).
constexpr int DeviceRate = 48000;
constexpr std::uint32_t DeviceBuffer = 4800;

struct TEngine {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Calls; // "open", "write N", "silence N", "start", "stop"...
    int Made = 0;                   // outputs made
    std::string HeldIn;             // a call that waits for Release
    std::map<std::string, std::pair<HRESULT, int>> Failing; // call: result, times
    HANDLE Event = nullptr;
    HANDLE DeviceEvent = nullptr;
    bool Open = false;
    bool Started = false;
    bool RanDry = false;
    double Queued = 0; // frames in the buffer, at Mark
    TClock::time_point Mark;

    void Reset() {
        std::lock_guard lock(Lock);
        Calls.clear();
        Made = 0;
        HeldIn.clear();
        Failing.clear();
        Open = Started = RanDry = false;
        Queued = 0;
    }
    void Hold(const std::string& call) {
        std::lock_guard lock(Lock);
        HeldIn = call;
    }
    void Release() {
        std::lock_guard lock(Lock);
        HeldIn.clear();
        Changed.notify_all();
    }
    void Fail(const std::string& call, HRESULT result, int times = 1) {
        std::lock_guard lock(Lock);
        Failing[call] = {result, times};
    }
    std::size_t Count(const std::string& call) {
        std::lock_guard lock(Lock);
        return static_cast<std::size_t>(std::count(Calls.begin(), Calls.end(), call));
    }
    bool WaitFor(const std::string& call, std::size_t count = 1) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, Deadline, [&] {
            return static_cast<std::size_t>(std::count(Calls.begin(), Calls.end(), call)) >= count;
        });
    }
    std::vector<std::string> Snapshot() {
        std::lock_guard lock(Lock);
        return Calls;
    }
    // The cue frames written, call by call, without the silence.
    std::vector<std::uint32_t> Writes() {
        std::vector<std::uint32_t> writes;
        for (const std::string& call : Snapshot()) {
            if (call.rfind("write ", 0) == 0) {
                writes.push_back(static_cast<std::uint32_t>(std::stoul(call.substr(6))));
            }
        }
        return writes;
    }
    std::uint32_t Written() {
        std::uint32_t sum = 0;
        for (const std::uint32_t count : Writes()) {
            sum += count;
        }
        return sum;
    }

    // Under Lock: the device plays on.
    void Advance() {
        const TClock::time_point now = TClock::now();
        if (Started) {
            const double played = std::chrono::duration<double>(now - Mark).count() * DeviceRate;
            if (Queued > 0 && played >= Queued) {
                RanDry = true;
            }
            Queued = std::max(0.0, Queued - played);
        }
        Mark = now;
    }
    // Under Lock: records the call, waits while it is held, and says how it ends.
    HRESULT Enter(std::unique_lock<std::mutex>& lock, const std::string& call,
                  const std::string& recorded = {}) {
        Calls.push_back(recorded.empty() ? call : recorded);
        Changed.notify_all();
        Changed.wait(lock, [&] { return HeldIn != call; });
        const auto failing = Failing.find(call);
        if (failing != Failing.end() && failing->second.second > 0) {
            --failing->second.second;
            return failing->second.first;
        }
        Advance();
        return S_OK;
    }
};

TEngine Engine;

class TFakeOutput final : public TAudioOutput {
public:
    TFakeOutput() {
        std::lock_guard lock(Engine.Lock);
        ++Engine.Made;
    }
    ~TFakeOutput() override { Close(); }

    HRESULT Open(HANDLE event) override {
        std::unique_lock lock(Engine.Lock);
        const HRESULT result = Engine.Enter(lock, "open");
        if (SUCCEEDED(result)) {
            Engine.Open = true;
            Engine.Event = event;
            Engine.Queued = 0;
            Engine.Started = false;
            lock.unlock();
            StartTicker();
        }
        return result;
    }
    void Close() noexcept override {
        StopTicker();
        std::unique_lock lock(Engine.Lock);
        if (Engine.Open) {
            Engine.Calls.push_back("close");
            Engine.Changed.notify_all();
        }
        Engine.Open = Engine.Started = false;
    }
    TMixFormat Format() const override { return {TMixFormat::msFloat32, 2, DeviceRate}; }
    std::uint32_t BufferFrames() const override { return DeviceBuffer; }
    
    HRESULT Padding(std::uint32_t& frames) override {
        std::lock_guard lock(Engine.Lock);
        Engine.Advance();
        frames = static_cast<std::uint32_t>(std::ceil(Engine.Queued));
        auto& [result, times] = Engine.Failing["padding"];
        return times > 0 && times-- > 0 ? result : S_OK;
    }
    HRESULT Write(const unsigned char* frames, std::uint32_t count) override {
        std::unique_lock lock(Engine.Lock);
        const HRESULT result = Engine.Enter(
            lock, "write", (frames ? "write " : "silence ") + std::to_string(count));
        if (SUCCEEDED(result)) {
            EXPECT_LE(Engine.Queued + count, DeviceBuffer + 0.5) << "wrote past the buffer";
            Engine.Queued += count;
        }
        return result;
    }
    HRESULT Start() override { return Set("start", true); }
    HRESULT Stop() override { return Set("stop", false); }
    HRESULT Reset() override {
        std::unique_lock lock(Engine.Lock);
        EXPECT_FALSE(Engine.Started) << "reset a running stream";
        const HRESULT result = Engine.Enter(lock, "reset");
        Engine.Queued = 0;
        return result;
    }
    void WatchDefaultDevice(HANDLE event) noexcept override {
        std::lock_guard lock(Engine.Lock);
        Engine.DeviceEvent = event;
    }

private:
    HRESULT Set(const std::string& call, bool started) {
        std::unique_lock lock(Engine.Lock);
        const HRESULT result = Engine.Enter(lock, call);
        if (SUCCEEDED(result)) {
            Engine.Started = started;
        }
        return result;
    }
    void StartTicker() {
        StopTicker();
        Ticking = true;
        Ticker = std::thread([this] {
            std::unique_lock lock(TickLock);
            while (!TickStop.wait_for(lock, 10ms, [this] { return !Ticking; })) {
                SetEvent(Engine.Event);
            }
        });
    }
    void StopTicker() {
        {
            std::lock_guard lock(TickLock);
            Ticking = false;
        }
        TickStop.notify_all();
        if (Ticker.joinable()) {
            Ticker.join();
        }
    }

    std::mutex TickLock;
    std::condition_variable TickStop;
    bool Ticking = false;
    std::thread Ticker;
};

std::unique_ptr<TAudioOutput> MakeFakeOutput() {
    return std::make_unique<TFakeOutput>();
}

// A 16-bit mono file whose header claims about 4 GB of data, followed by only 1,000 bytes.
std::string Claims4GB() {
    std::string bytes(
        "RIFF\xf0\xff\xff\xffWAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0"
        "data\0\xff\xff\xff",
        44);
    return bytes.append(1000, '\x10');
}

// Frames of the long cue: half a second, five buffers of the stand-in's device.
constexpr std::size_t LongFrames = 24000;

// A folder of six cues of different lengths at the device's rate, whose name has accents that
// must reach the file system intact; the player is given it as UTF-8. scType is the long one.
class WasapiPlayerTest : public ::testing::Test {
protected:
    WasapiPlayerTest() : Folder(Scratch.Folder() / std::filesystem::path(u8"sons de lição")) {
        std::filesystem::create_directory(Folder);
        for (int i = 0; i < SoundCueCount; ++i) {
            WriteCue(static_cast<TSoundCue>(i), Frames(static_cast<TSoundCue>(i)));
        }
    }
    void SetUp() override { Engine.Reset(); }
    // A test that failed while holding must not leave the sound thread inside the stand-in.
    void TearDown() override { Engine.Release(); }

    static std::size_t Frames(TSoundCue cue) {
        return cue == scType ? LongFrames : 100 * (static_cast<std::size_t>(cue) + 1);
    }
    std::filesystem::path File(TSoundCue cue) const { return Folder / CueFileName(cue); }
    // By its path, not a narrow string: that would lose the accents to the ANSI code page.
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteCue(TSoundCue cue, std::size_t samples) const {
        WriteMonoWave(File(cue), DeviceRate, std::vector<std::int16_t>(samples, 1000));
    }
    std::string Utf8Folder() const {
        const std::u8string name = Folder.u8string();
        return std::string(name.begin(), name.end()) + "\\";
    }
    std::unique_ptr<TWasapiPlayer> Started() const {
        auto player = std::make_unique<TWasapiPlayer>(Utf8Folder(), MakeFakeOutput);
        EXPECT_TRUE(player->Start());
        return player;
    }

    TScratchFolder Scratch;
    const std::filesystem::path Folder;
};

// The calls from the n-th (0 on) of that name on.
std::vector<std::string> From(const std::vector<std::string>& calls, const std::string& call,
                              int n = 0) {
    for (auto at = calls.begin(); at != calls.end(); ++at) {
        if (*at == call && n-- == 0) {
            return {at, calls.end()};
        }
    }
    return {};
}

} // namespace

TEST_F(WasapiPlayerTest, PlayReturnsWhileTheEngineHoldsTheSoundThread) {
    auto player = Started();
    Engine.Hold("open");
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("open"));

    // From another thread, so that a Play that waits for the engine fails instead of hanging.
    auto requests = std::async(std::launch::async, [&player] {
        for (int i = 0; i < 1000; ++i) {
            player->Play(static_cast<TSoundCue>(i % SoundCueCount));
        }
    });
    EXPECT_EQ(requests.wait_for(Deadline), std::future_status::ready) << "Play waited for the engine";
    Engine.Release();
    requests.wait();
}

TEST_F(WasapiPlayerTest, TheLatestRequestWinsAndItsFileIsFoundInAnAccentedFolder) {
    auto player = Started();
    Engine.Hold("open");
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("open"));
    player->Play(scRedLert);
    player->Play(scAlert);
    player->Play(scApplause);
    Engine.Release();
    ASSERT_TRUE(Engine.WaitFor("start", 2));
    Wait(0.1);
    // Each cue written whole at once (it fits the buffer), converted to the device's frames.
    EXPECT_EQ(Engine.Writes(), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(Frames(scHand)),
                                                           static_cast<std::uint32_t>(Frames(scApplause))}));
}

// Stop, reset, the start of the cue, then start: the cue still sounding is cut off, and the new
// one begins at once, from an empty buffer.
TEST_F(WasapiPlayerTest, AKeyCutsOffTheCueStillSoundingAndStartsItsOwn) {
    auto player = Started();
    player->Play(scType);
    ASSERT_TRUE(Engine.WaitFor("start"));
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("start", 2));
    const std::vector<std::string> second = From(Engine.Snapshot(), "stop");
    ASSERT_GE(second.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 5),
              (std::vector<std::string>{"stop", "reset", "write " + std::to_string(Frames(scHand)),
                                        "silence " + std::to_string(DeviceBuffer - Frames(scHand)),
                                        "start"}));
}

// A cue longer than the buffer is written on the engine's events, whole, then silence behind it
// until the stream is let go: it never runs out of frames, and it is stopped before it goes.
TEST_F(WasapiPlayerTest, ACueIsWrittenWholeThenSilenceUntilTheStreamIsLetGo) {
    auto player = Started();
    player->Play(scType);
    ASSERT_TRUE(Engine.WaitFor("close"));
    EXPECT_EQ(Engine.Written(), LongFrames);
    EXPECT_GT(Engine.Writes().size(), 1u) << "the cue was not topped up on the engine's events";
    {
        std::lock_guard lock(Engine.Lock);
        EXPECT_FALSE(Engine.RanDry) << "the stream ran dry";
    }
    const std::vector<std::string> calls = Engine.Snapshot();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"stop", "close"}));
    EXPECT_EQ(calls[calls.size() - 3].rfind("silence ", 0), 0u) << "not silence to the end";
    EXPECT_EQ(From(calls, "start").size(), calls.size() - 3)
        << "more than open, reset and a buffer of the cue before start";
}

TEST_F(WasapiPlayerTest, StoppingLeavesASoundThreadThatIsHeldInTheEngine) {
    auto player = Started();
    Engine.Hold("start");
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("start"));
    player->Play(scAlert);

    const TClock::time_point before = TClock::now();
    EXPECT_FALSE(player->Stop(100ms));
    EXPECT_LT(TClock::now() - before, 2s) << "Stop waited for the engine";
    // Let go, the thread plays no more: the request pending at Stop is dropped, and it lets go
    // of the stream.
    Engine.Release();
    ASSERT_TRUE(Engine.WaitFor("close"));
    EXPECT_EQ(Engine.Writes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(Frames(scHand))});
    EXPECT_TRUE(player->Stop(Deadline)) << "the thread left behind never ended";
}

// Only cues the reader accepted are written: a missing, broken or non-regular file stops the cue
// still sounding, as any request does, and plays nothing.
TEST_F(WasapiPlayerTest, OnlyAcceptedCuesAreWrittenAndOthersStopTheCueBefore) {
    WriteFile(File(scHand), Claims4GB());
    std::filesystem::remove(File(scRedLert));
    std::filesystem::remove(File(scCongrats));
    std::filesystem::create_directory(File(scCongrats));
    // A good file with a chunk before its format.
    std::string withList("RIFF\x36\0\0\0WAVELIST\x04\0\0\0abcdfmt \x10\0\0\0\x01\0\x01\0"
                         "\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\x06\0\0\0",
                         56);
    withList += std::string("\x01\x02\x03\x04\x05\x06", 6);
    WriteFile(File(scAlert), withList);

    auto player = Started();
    for (const TSoundCue broken : {scHand, scRedLert, scCongrats}) {
        SCOPED_TRACE(CueFileName(broken));
        Engine.Reset();
        player->Play(scType);
        ASSERT_TRUE(Engine.WaitFor("start"));
        player->Play(broken);
        ASSERT_TRUE(Engine.WaitFor("stop"));
        Wait(0.05);
        EXPECT_EQ(From(Engine.Snapshot(), "stop"), std::vector<std::string>{"stop"})
            << "a broken file was written";
    }
    Engine.Reset();
    player->Play(scAlert);
    ASSERT_TRUE(Engine.WaitFor("start"));
    EXPECT_EQ(Engine.Writes(), std::vector<std::uint32_t>{3});
}

TEST_F(WasapiPlayerTest, AChangedFileIsReadAndConvertedAgain) {
    auto player = Started();
    player->Play(scAlert);
    ASSERT_TRUE(Engine.WaitFor("start"));
    player->Play(scAlert);
    ASSERT_TRUE(Engine.WaitFor("start", 2));
    WriteCue(scAlert, 333);
    player->Play(scAlert);
    ASSERT_TRUE(Engine.WaitFor("start", 3));
    const auto frames = static_cast<std::uint32_t>(Frames(scAlert));
    EXPECT_EQ(Engine.Writes(), (std::vector<std::uint32_t>{frames, frames, 333}));
}

// The program starts the thread only once its window is on screen: a key typed before that is
// still heard, once, and a player that never started shuts down at once.
TEST_F(WasapiPlayerTest, ARequestBeforeStartIsPlayedOnceTheThreadRuns) {
    TWasapiPlayer player(Utf8Folder(), MakeFakeOutput);
    player.Play(scHand);
    Wait(0.05);
    EXPECT_TRUE(Engine.Snapshot().empty()) << "a thread ran before Start";
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Start()) << "a second Start is not a no-op";
    ASSERT_TRUE(Engine.WaitFor("start"));
    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.Start()) << "a stopped player made a thread again";
    EXPECT_EQ(Engine.Writes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(Frames(scHand))});
}

TEST_F(WasapiPlayerTest, APlayerNeverStartedShutsDownAtOnceAndPlaysNothing) {
    const TClock::time_point before = TClock::now();
    {
        TWasapiPlayer player(Utf8Folder(), MakeFakeOutput);
        player.Play(scHand);
        player.Prepare();
    }
    EXPECT_LT(TClock::now() - before, 200ms);
    Wait(0.05);
    EXPECT_TRUE(Engine.Snapshot().empty());
}

TEST_F(WasapiPlayerTest, PrepareOpensTheStreamAndTheFirstKeyFindsItOpen) {
    auto player = Started();
    player->Prepare();
    ASSERT_TRUE(Engine.WaitFor("open"));
    Wait(0.05);
    EXPECT_EQ(Engine.Snapshot(), std::vector<std::string>{"open"}) << "Prepare played or started";
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("start"));
    EXPECT_EQ(Engine.Count("open"), 1u);
}

// After a few seconds of silence the stream goes (the device may sleep, and Wine's engine stops
// waking the process); the next key opens it again through what found the devices before.
TEST_F(WasapiPlayerTest, AfterSilenceTheStreamIsLetGoAndTheNextKeyOpensItAgain) {
    auto player = Started();
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("start"));
    Wait(std::chrono::duration<double>(TWasapiPlayer::IdleBeforeRelease).count() - 1.0);
    EXPECT_EQ(Engine.Count("close"), 0u) << "let go before the silence was long enough";
    ASSERT_TRUE(Engine.WaitFor("close"));
    player->Play(scAlert);
    ASSERT_TRUE(Engine.WaitFor("start", 2));
    EXPECT_EQ(Engine.Count("open"), 2u);
    std::lock_guard lock(Engine.Lock);
    EXPECT_EQ(Engine.Made, 1) << "the devices were looked for again";
}

// The device went away under the stream: the key that finds out opens it on the new default
// device and is heard there; a device gone while a cue plays is found at the next key.
TEST_F(WasapiPlayerTest, ADeviceGoneHasTheStreamOpenedAgainOnTheDefault) {
    for (const char* call : {"reset", "write", "start"}) {
        SCOPED_TRACE(call);
        Engine.Reset();
        auto player = Started();
        player->Prepare();
        ASSERT_TRUE(Engine.WaitFor("open"));
        Engine.Fail(call, AUDCLNT_E_DEVICE_INVALIDATED);
        player->Play(scHand);
        ASSERT_TRUE(Engine.WaitFor("open", 2));
        ASSERT_TRUE(Engine.WaitFor("start", call == std::string("start") ? 2 : 1));
        Wait(0.05);
        EXPECT_EQ(Engine.Count("close"), 1u);
        EXPECT_EQ(Engine.Writes().back(), Frames(scHand));
    }
    Engine.Reset();
    auto player = Started();
    player->Play(scType);
    ASSERT_TRUE(Engine.WaitFor("start"));
    Engine.Fail("padding", AUDCLNT_E_DEVICE_INVALIDATED);
    ASSERT_TRUE(Engine.WaitFor("close"));
    player->Play(scHand);
    ASSERT_TRUE(Engine.WaitFor("start", 2));
    EXPECT_EQ(Engine.Count("open"), 2u);
}

TEST_F(WasapiPlayerTest, ANewDefaultDeviceHasTheStreamOpenedAgain) {
    auto player = Started();
    player->Prepare();
    ASSERT_TRUE(Engine.WaitFor("open"));
    HANDLE changed = nullptr;
    {
        std::lock_guard lock(Engine.Lock);
        changed = Engine.DeviceEvent;
    }
    ASSERT_NE(changed, nullptr) << "the player does not watch the default device";
    SetEvent(changed);
    ASSERT_TRUE(Engine.WaitFor("open", 2));
    EXPECT_EQ(Engine.Snapshot(), (std::vector<std::string>{"open", "close", "open"}));
    player->Play(scHand);
    EXPECT_TRUE(Engine.WaitFor("start"));
}

// No device (or no engine at all): silent, and a device that could not be opened is looked for
// again by a request at most once a second, never on every key.
TEST_F(WasapiPlayerTest, WithoutADeviceThePlayerIsSilentAndTriesAgainOnlyNowAndThen) {
    {
        auto player = Started();
        Engine.Fail("open", HRESULT_FROM_WIN32(ERROR_NOT_FOUND), 1000);
        for (int i = 0; i < 50; ++i) {
            player->Play(scHand);
            Wait(0.005);
        }
        ASSERT_TRUE(Engine.WaitFor("open"));
        Wait(0.1);
        EXPECT_EQ(Engine.Count("open"), 1u);
        Wait(std::chrono::duration<double>(TWasapiPlayer::ReopenInterval).count());
        player->Play(scHand);
        ASSERT_TRUE(Engine.WaitFor("open", 2));
        EXPECT_TRUE(Engine.Writes().empty());
    }
    TWasapiPlayer noEngine(Utf8Folder(), [] { return std::unique_ptr<TAudioOutput>(); });
    ASSERT_TRUE(noEngine.Start());
    noEngine.Prepare();
    noEngine.Play(scHand);
    Wait(0.05);
    EXPECT_TRUE(noEngine.Stop());
    TWasapiPlayer throwing(Utf8Folder(), []() -> std::unique_ptr<TAudioOutput> {
        throw std::bad_alloc();
    });
    ASSERT_TRUE(throwing.Start());
    throwing.Play(scHand);
    EXPECT_TRUE(throwing.Stop());
}

TEST(WidePath, ConvertsUtf8AndDropsWhatWouldNameAnotherFile) {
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
        EXPECT_EQ(WidePath(c.Path), c.Expected);
    }
}

TEST_F(WasapiPlayerTest, AFolderThatIsNotUtf8OrHoldsANulPlaysNothing) {
    const std::string folders[] = {
        "C:\\som\\a\xE7\xE3o\\",
        std::string("C:\\som\0.evil\\", 13),
    };
    for (const std::string& folder : folders) {
        TWasapiPlayer player(folder, MakeFakeOutput);
        ASSERT_TRUE(player.Start());
        for (int i = 0; i < SoundCueCount; ++i) {
            player.Play(static_cast<TSoundCue>(i));
            Wait(0.02); // the thread takes each request before the next
        }
    }
    EXPECT_TRUE(Engine.Writes().empty());
}

namespace {

int ThreadCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

struct TUse {
    DWORD Handles = 0;
    int Threads = 0;
    std::size_t PrivateBytes = 0;
};

TUse ProcessUse() {
    TUse use;
    GetProcessHandleCount(GetCurrentProcess(), &use.Handles);
    use.Threads = ThreadCount();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    use.PrivateBytes = memory.PrivateUsage;
    return use;
}

} // namespace

// The audio engine's own DLL costs every start-up: it comes with the stream, and a program that
// never plays never loads it.
TEST(WasapiPlayerWithWine, TheEngineIsLoadedOnlyOncePreparedOrAsked) {
    ASSERT_EQ(GetModuleHandleW(L"mmdevapi.dll"), nullptr)
        << "the audio engine was loaded when the program started";
    {
        TWasapiPlayer player(BuiltCueFolder());
        player.Start();
        Wait(0.2);
        EXPECT_EQ(GetModuleHandleW(L"mmdevapi.dll"), nullptr) << "Start alone loaded the engine";
        player.Prepare();
        const TClock::time_point until = TClock::now() + Deadline;
        while (GetModuleHandleW(L"mmdevapi.dll") == nullptr && TClock::now() < until) {
            Wait(0.01);
        }
        EXPECT_NE(GetModuleHandleW(L"mmdevapi.dll"), nullptr) << "Prepare did not load the engine";
    }
}

// Wine's engine, at the test desktop's sound server: no file may crash the program or keep its
// player from stopping.
TEST(WasapiPlayerWithWine, MissingBrokenAndGoodFilesNeitherCrashNorStall) {
    TScratchFolder folder;
    // scType: no file
    WriteBytes(folder.CueFile(scHand), "RIFF\x10\0\0\0WAVEfmt nonsense");
    WriteBytes(folder.CueFile(scRedLert), "");
    WriteTone(folder.CueFile(scAlert), 880, 0.05);
    CopyBuiltCue(scType, folder.CueFile(scCongrats));
    WriteBytes(folder.CueFile(scApplause), Claims4GB());
    const TSoundCue requests[] = {scType,     scHand,     scRedLert, scAlert,
                                  scApplause, scCongrats, scApplause, scType};
    auto run = std::async(std::launch::async, [&] {
        TWasapiPlayer player(folder.CueFolder());
        player.Start();
        for (const TSoundCue cue : requests) {
            player.Play(cue);
            Wait(0.1);
        }
        return player.Stop(Deadline);
    });
    ASSERT_EQ(run.wait_for(Deadline), std::future_status::ready);
    EXPECT_TRUE(run.get());
}

// Keys at full speed and the stream let go and opened again leave no handle, thread or memory
// behind.
TEST(WasapiPlayerWithWine, NoHandleThreadOrMemoryGrowsWithKeys) {
    TWasapiPlayer player(BuiltCueFolder());
    ASSERT_TRUE(player.Start());
    const auto keys = [&player](int count) {
        for (int i = 0; i < count; ++i) {
            player.Play(i % 7 == 0 ? scHand : scType);
            Wait(0.004);
        }
        Wait(0.3);
    };
    keys(100);
    const TUse before = ProcessUse();
    keys(600);
    const TUse after = ProcessUse();
    EXPECT_LE(after.Handles, before.Handles + 2);
    EXPECT_LE(after.Threads, before.Threads + 1);
    EXPECT_LE(after.PrivateBytes, before.PrivateBytes + (1u << 20));
    EXPECT_TRUE(player.Stop(Deadline));
}
