// The real player against a real sound server: run through scripts/with-sound-server.sh, which
// gives this process a private PulseAudio server whose only sink is a null sink. What the player
// plays is recorded from that sink's monitor.

#include "PulsePlayer.h"
#include "OutputCapture.h"
#include "SinkRecorder.h"
#include "TestSounds.h"
#include "WaveFile.h"

#include <gtest/gtest.h>

// The file tables name only the fields that differ from a good file.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

double Seconds(std::size_t samples) {
    return static_cast<double>(samples) / SinkRate;
}

std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& samples, std::size_t first,
                                std::size_t last) {
    first = std::min(first, samples.size());
    last = std::min(last, samples.size());
    return {samples.begin() + static_cast<std::ptrdiff_t>(first),
            samples.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Polls the recording from sample `first` on until a sound is heard or `limit` seconds of sink
// time have been recorded without one.
TSoundSpan WaitForSound(TSinkRecorder& recorder, std::size_t first, double limit = 5.0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limit + 10);
    for (;;) {
        const std::vector<std::int16_t> samples = recorder.SamplesSince(first);
        const TSoundSpan sound = FindSound(samples);
        if (sound.Heard || Seconds(samples.size()) >= limit ||
            std::chrono::steady_clock::now() > deadline) {
            return sound;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class PulsePlayerAtServer : public ::testing::Test {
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

TEST_F(PulsePlayerAtServer, EachGeneratedCueIsHeardToItsEnd) {
    TPulsePlayer player(BuiltCueFolder());
    player.Start();
    std::vector<std::size_t> starts;
    std::vector<double> audibleLengths; // above the threshold in the file itself
    for (int i = 0; i < SoundCueCount; ++i) {
        const auto cue = static_cast<TSoundCue>(i);
        const TWave wave = ReadWave(BuiltCuePath(cue));
        const TSoundSpan inFile = FindSound(wave.Samples);
        audibleLengths.push_back(static_cast<double>(inFile.Last - inFile.First) /
                                 wave.Format.SampleRate);
        starts.push_back(Recorder->SampleCount());
        player.Play(cue);
        // Until it has had time to end from when it began: a loaded server may start it late.
        const TSoundSpan began = WaitForSound(*Recorder, starts.back());
        ASSERT_TRUE(began.Heard) << CueFileName(cue) << " did not sound";
        Recorder->WaitForRecorded(starts.back() + began.First,
                                  static_cast<double>(wave.Samples.size()) /
                                          wave.Format.SampleRate +
                                      0.5);
    }
    starts.push_back(Recorder->SampleCount());
    const std::vector<std::int16_t> samples = Recorder->Stop();

    for (int i = 0; i < SoundCueCount; ++i) {
        SCOPED_TRACE(CueFileName(static_cast<TSoundCue>(i)));
        const TSoundSpan sound = FindSound(Slice(samples, starts[i], starts[i + 1]));
        ASSERT_TRUE(sound.Heard);
        EXPECT_GE(Seconds(sound.Last - sound.First), audibleLengths[i] * 0.8);
    }
}

struct TCutOffCase {
    const char* Name;
    int KeyCuesBetween; // requests of the key cue sent, without pause, before the short tone
};

void PrintTo(const TCutOffCase& cutOff, std::ostream* out) {
    *out << cutOff.Name;
}

class PulsePlayerCutOff : public PulsePlayerAtServer,
                             public ::testing::WithParamInterface<TCutOffCase> {};

// The folder the tests give the player: a long tone, a short one and the key cue.
constexpr TSoundCue LongTone = scApplause;
constexpr TSoundCue ShortTone = scCongrats;

// Plays the short tone and lets it die away: the stream has run dry when the next cue comes, which
// then goes without a flush.
void LetTheShortToneDieAway(TPulsePlayer& player, TSinkRecorder& recorder) {
    const std::size_t before = recorder.SampleCount();
    player.Play(ShortTone);
    ASSERT_TRUE(WaitForSound(recorder, before).Heard) << "the short tone did not sound";
    Wait(0.6);
}

struct TToneStart {
    std::size_t Request; // the recording's length when the tone was asked for
    TSoundSpan Sound;    // from there on
};

// Asks for the long tone and waits until it sounds.
TToneStart StartTheLongTone(TPulsePlayer& player, TSinkRecorder& recorder) {
    const std::size_t request = recorder.SampleCount();
    player.Play(LongTone);
    return {request, WaitForSound(recorder, request)};
}

TEST_P(PulsePlayerCutOff, LatestRequestCutsOffTheCueStillSounding) {
    WriteTone(Scratch.CueFile(LongTone), 440, 4.0);
    WriteTone(Scratch.CueFile(ShortTone), 1760, 0.25);
    CopyBuiltCue(scType, Scratch.CueFile(scType));

    TPulsePlayer player(Scratch.CueFolder());
    player.Start();
    ASSERT_NO_FATAL_FAILURE(LetTheShortToneDieAway(player, *Recorder));
    const auto [start, started] = StartTheLongTone(player, *Recorder);
    ASSERT_TRUE(started.Heard) << "the long tone did not start";
    Recorder->WaitForRecorded(start + started.First, 0.6);
    for (int i = 0; i < GetParam().KeyCuesBetween; ++i) {
        player.Play(scType);
    }
    player.Play(ShortTone);
    // The long tone, left alone, would sound through all of this.
    Recorder->WaitForRecorded(start + started.First, 3.1);
    const std::vector<std::int16_t> samples = Recorder->SamplesSince(start);

    const TSoundSpan sound = FindSound(samples);
    ASSERT_TRUE(sound.Heard);
    EXPECT_LT(Seconds(sound.Last - sound.First), 1.6) << "the long tone was not cut off";
    EXPECT_NEAR(
        ZeroCrossingFrequency(samples, sound.First + SinkRate / 10, sound.First + SinkRate / 2),
        440, 40)
        << "the long tone did not start";
    EXPECT_NEAR(
        ZeroCrossingFrequency(samples, sound.Last - SinkRate / 8, sound.Last - SinkRate / 50), 1760,
        100)
        << "the last request was not heard to its end";
}

INSTANTIATE_TEST_SUITE_P(Requests, PulsePlayerCutOff,
                         ::testing::Values(TCutOffCase{"OneNewRequest", 0},
                                           TCutOffCase{"BurstOfKeyCues", 200}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TLongCueCase {
    const char* Name;
    bool AfterSilence; // a cue of the same format has died away first: written without a flush
};

void PrintTo(const TLongCueCase& longCue, std::ostream* out) {
    *out << longCue.Name;
}

class PulsePlayerLongCue : public PulsePlayerAtServer,
                           public ::testing::WithParamInterface<TLongCueCase> {};

// A cue larger than the connection's socket takes at once (a server without shared memory, as
// PipeWire's, gets every sample through it): the rest must follow while nothing else happens.
TEST_P(PulsePlayerLongCue, IsHeardWholeWithNoRequestAfterIt) {
    constexpr double seconds = 4.0; // 375 KiB
    WriteTone(Scratch.CueFile(LongTone), 440, seconds);
    WriteTone(Scratch.CueFile(ShortTone), 1760, 0.25);

    TPulsePlayer player(Scratch.CueFolder());
    player.Start();
    if (GetParam().AfterSilence) {
        ASSERT_NO_FATAL_FAILURE(LetTheShortToneDieAway(player, *Recorder));
    }
    const auto [start, started] = StartTheLongTone(player, *Recorder);
    ASSERT_TRUE(started.Heard) << "the long tone did not start";
    Recorder->WaitForRecorded(start + started.First, seconds + 0.5);

    const TSoundSpan sound = FindSound(Recorder->SamplesSince(start));
    EXPECT_GT(Seconds(sound.Last - sound.First), seconds - 0.05);
}

INSTANTIATE_TEST_SUITE_P(Streams, PulsePlayerLongCue,
                         ::testing::Values(TLongCueCase{"FirstCue", false},
                                           TLongCueCase{"AfterACueDiedAway", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PulsePlayerAtServer, DestroyingThePlayerStopsItsCue) {
    WriteTone(Scratch.CueFile(LongTone), 440, 4.0);
    const std::size_t start = Recorder->SampleCount();
    {
        TPulsePlayer player(Scratch.CueFolder());
        player.Start();
        player.Play(LongTone);
        const TSoundSpan started = WaitForSound(*Recorder, start);
        ASSERT_TRUE(started.Heard) << "the long tone did not start";
        Recorder->WaitForRecorded(start + started.First, 0.6);
    }
    Recorder->WaitForRecorded(Recorder->SampleCount(), 2.0);
    const TSoundSpan sound = FindSound(Recorder->SamplesSince(start));
    ASSERT_TRUE(sound.Heard);
    EXPECT_LT(Seconds(sound.Last - sound.First), 1.6);
}

struct TBadFileCase {
    const char* Name;
    const char* Bytes; // nullptr: the file is not created
    std::size_t Size;
};

TEST_F(PulsePlayerAtServer, UnplayableFilesAreSilentPrintNothingAndLeaveThePlayerWorking) {
    // The first 44 bytes of a 1 s, 48000 Hz mono 16-bit file, then only 4 samples of data.
    static const char cutShort[] = "RIFF\x2c\x77\x01\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                   "\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00"
                                   "data\x00\x77\x01\x00\x10\x27\xf0\xd8\x10\x27\xf0\xd8";
    const TBadFileCase cases[] = {
        {"missing file", nullptr, 0},
        {"empty file", "", 0},
        {"text file", "not a sound\n", 12},
        {"cut inside the header", "RIFF\x24\x00\x00\x00WAVEfmt ", 16},
        {"data chunk cut short", cutShort, sizeof cutShort - 1},
    };

    TPulsePlayer player(Scratch.CueFolder());
    player.Start();
    for (const TBadFileCase& badFile : cases) {
        SCOPED_TRACE(badFile.Name);
        const std::string path = Scratch.CueFile(scType);
        std::filesystem::remove(path);
        if (badFile.Bytes != nullptr) {
            WriteBytes(path, std::string(badFile.Bytes, badFile.Size));
        }
        const std::size_t start = Recorder->SampleCount();
        TOutputCapture output;
        player.Play(scType);
        Recorder->WaitForRecorded(start, 0.6);
        EXPECT_EQ(output.Finish(), "");
        const std::vector<std::int16_t> samples = Recorder->SamplesSince(start);
        EXPECT_FALSE(FindSound(samples).Heard);
    }
    TPulsePlayer missingFolder(Scratch.CueFolder() + "no folder/");
    missingFolder.Start();
    std::filesystem::create_directory(Scratch.CueFile(scHand));
    struct TOtherCase {
        const char* Name;
        TPulsePlayer& Player;
        TSoundCue Cue;
    };
    const TOtherCase others[] = {
        {"a missing folder", missingFolder, scType},
        {"a folder where the file should be", player, scHand},
    };
    for (const TOtherCase& other : others) {
        SCOPED_TRACE(other.Name);
        TOutputCapture output;
        const std::size_t start = Recorder->SampleCount();
        other.Player.Play(other.Cue);
        Recorder->WaitForRecorded(start, 0.3);
        EXPECT_EQ(output.Finish(), "");
    }

    CopyBuiltCue(scType, Scratch.CueFile(scType));
    const std::size_t start = Recorder->SampleCount();
    player.Play(scType);
    EXPECT_TRUE(WaitForSound(*Recorder, start).Heard)
        << "a good cue after the bad ones was not heard";
}

namespace {

// A RIFF/WAVE file whose header says what the fields say, with `dataBytes` bytes of silence.
struct TWaveHeader {
    std::uint32_t FormatSize = 16;
    std::uint16_t FormatTag = 1;
    std::uint16_t Channels = 1;
    std::uint32_t Rate = 48000;
    std::uint16_t Bits = 16;
    std::optional<std::uint32_t> RiffSize;     // the true size unless given
    std::optional<std::uint32_t> DataSize;     // the true size unless given
    std::uint32_t DataBytes = 9600;
};

std::string WaveBytes(const TWaveHeader& header) {
    std::string bytes;
    const auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>(value >> (8 * i) & 0xff);
        }
    };
    const auto put16 = [&](std::uint16_t value) {
        bytes += static_cast<char>(value & 0xff);
        bytes += static_cast<char>(value >> 8);
    };
    const std::uint32_t blockAlign = header.Channels * header.Bits / 8U;
    bytes += "RIFF";
    put32(header.RiffSize.value_or(4 + 8 + header.FormatSize + 8 + header.DataBytes));
    bytes += "WAVEfmt ";
    put32(header.FormatSize);
    put16(header.FormatTag);
    put16(header.Channels);
    put32(header.Rate);
    put32(header.Rate * blockAlign);
    put16(static_cast<std::uint16_t>(blockAlign));
    put16(header.Bits);
    bytes.append(header.FormatSize - 16, '\0');
    bytes += "data";
    put32(header.DataSize.value_or(header.DataBytes));
    bytes.append(header.DataBytes, '\0');
    return bytes;
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Polls until no more descriptors are open than `limit`, for up to two seconds; the count then.
std::size_t WaitForDescriptorsAtMost(std::size_t limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t count = OpenDescriptors();
    while (count > limit && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        count = OpenDescriptors();
    }
    return count;
}

} // namespace

TEST_F(PulsePlayerAtServer, BrokenCuesLeaveNoDescriptorOpen) {
    std::string randomBytes(4096, '\0');
    std::uint32_t state = 12345;
    for (char& byte : randomBytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 16);
    }
    const std::string good = WaveBytes({});
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"empty", ""},
        {"random bytes", randomBytes},
        {"cut inside the header", good.substr(0, 30)},
        {"RIFF size of 4 GB", WaveBytes({.RiffSize = 0xfffffff0U})},
        {"data size of 4 GB", WaveBytes({.DataSize = 0xfffffff0U})},
        {"8 channels at 192 kHz, extensible format",
         WaveBytes({.FormatSize = 40, .FormatTag = 0xfffe, .Channels = 8, .Rate = 192000})},
        {"24 bits", WaveBytes({.Channels = 2, .Bits = 24})},
        {"odd data size at 16 bits", WaveBytes({.DataBytes = 9601})},
    };

    // The key cue is broken in turn; the others are not files at all, and the band cue is good.
    CopyBuiltCue(scType, Scratch.CueFile(scType));
    std::filesystem::create_directory(Scratch.CueFile(scHand));
    std::filesystem::create_symlink("/dev/zero", Scratch.CueFile(scRedLert));
    CopyBuiltCue(scApplause, Scratch.CueFile(scApplause));

    TPulsePlayer player(Scratch.CueFolder());
    player.Start();
    // Connected and idle first: the descriptors the player keeps are counted in the baseline.
    std::size_t start = Recorder->SampleCount();
    player.Play(scType);
    ASSERT_TRUE(WaitForSound(*Recorder, start).Heard);
    Recorder->WaitForRecorded(start, 1.0);
    const std::size_t baseline = OpenDescriptors();

    const auto keys = [&](TSoundCue cue) {
        for (int key = 0; key < 300; ++key) {
            player.Play(cue);
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a fast typist
        }
    };
    for (const TCase& broken : cases) {
        SCOPED_TRACE(broken.Name);
        WriteBytes(Scratch.CueFile(scType), broken.Bytes);
        keys(scType);
        EXPECT_EQ(WaitForDescriptorsAtMost(baseline), baseline);
    }
    const std::pair<const char*, TSoundCue> others[] = {{"a folder", scHand},
                                                        {"a link to /dev/zero", scRedLert}};
    for (const auto& [name, cue] : others) {
        SCOPED_TRACE(name);
        keys(cue);
        EXPECT_EQ(WaitForDescriptorsAtMost(baseline), baseline);
    }

    start = Recorder->SampleCount();
    player.Play(scApplause);
    EXPECT_TRUE(WaitForSound(*Recorder, start).Heard) << "the band cue after the broken ones";
}

TEST_F(PulsePlayerAtServer, AFifoIsNeverOpenedAndTheNextRequestSounds) {
    const std::string fifo = Scratch.CueFile(scType);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CopyBuiltCue(scHand, Scratch.CueFile(scHand));
    // Opening the FIFO to write without blocking succeeds only while someone opens it to read;
    // it also lets such a reader go, so a failing run ends instead of hanging.
    const auto readerWaiting = [&] {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
        return writer >= 0;
    };

    TPulsePlayer player(Scratch.CueFolder());
    player.Start();
    bool opened = false;
    for (int key = 0; key < 10 && !opened; ++key) {
        const std::size_t start = Recorder->SampleCount();
        player.Play(scType);
        Recorder->WaitForRecorded(start, 0.05);
        opened = readerWaiting();
    }
    EXPECT_FALSE(opened) << "the FIFO was opened for reading";

    const std::size_t start = Recorder->SampleCount();
    player.Play(scHand);
    EXPECT_TRUE(WaitForSound(*Recorder, start).Heard) << "the band cue after the FIFO";
    readerWaiting();
}

namespace {

// The sound server this process talks to, found by the credentials of its socket's peer.
pid_t SoundServerProcess() {
    const char* address = std::getenv("PULSE_SERVER");
    const std::string prefix = "unix:";
    if (address == nullptr || std::string(address).rfind(prefix, 0) != 0) {
        return -1;
    }
    const std::string path = std::string(address).substr(prefix.size());
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    ucred credentials{};
    socklen_t size = sizeof credentials;
    pid_t server = -1;
    if (connect(peer, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
        server = credentials.pid;
    }
    close(peer);
    return server;
}

// Stops the process for its lifetime, as kill -STOP does.
class TStoppedProcess {
public:
    explicit TStoppedProcess(pid_t process) : Process(process) { kill(Process, SIGSTOP); }
    ~TStoppedProcess() { kill(Process, SIGCONT); }

    TStoppedProcess(const TStoppedProcess&) = delete;
    TStoppedProcess& operator=(const TStoppedProcess&) = delete;

private:
    pid_t Process;
};

} // namespace

namespace {

std::string CommandOutput(const char* command) {
    std::string output;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, got);
        }
        pclose(pipe);
    }
    return output;
}

// What the server lists of the player's stream: "" when it has none.
std::string PlayerStream() {
    const std::string listing = CommandOutput("pactl list sink-inputs 2>/dev/null");
    std::size_t at = 0;
    while ((at = listing.find("Sink Input #", at)) != std::string::npos) {
        const std::size_t end = listing.find("Sink Input #", at + 1);
        std::string block = listing.substr(at, end == std::string::npos ? end : end - at);
        if (block.find("application.name = \"TECLANDIA\"") != std::string::npos) {
            return block;
        }
        at = end;
    }
    return "";
}

// Context switches of the player's sound thread so far; -1 when there is no such thread.
long SoundThreadSwitches() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != TPulsePlayer::SoundThreadName) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
        return switches;
    }
    return -1;
}

} // namespace

// The stream is one the desktop's sound settings list as the program's event sounds; after a
// few seconds of silence it is corked, so that the device may sleep, and the sound thread sleeps
// too until the next key, which is heard again.
TEST_F(PulsePlayerAtServer, OneEventStreamCorkedAfterSilenceAndASleepingThread) {
    TPulsePlayer player(BuiltCueFolder());
    player.Start();
    // Prepare opens the stream, corked, before the first key.
    player.Prepare();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PlayerStream().empty() && std::chrono::steady_clock::now() < deadline) {
        Wait(0.05);
    }
    EXPECT_NE(PlayerStream().find("Corked: yes"), std::string::npos)
        << "no corked stream after Prepare:\n" << PlayerStream();

    player.Play(scType);
    std::size_t start = Recorder->SampleCount();
    ASSERT_TRUE(WaitForSound(*Recorder, start).Heard);
    const std::string playing = PlayerStream();
    ASSERT_NE(playing, "") << "the server lists no stream of the program";
    EXPECT_NE(playing.find("media.role = \"event\""), std::string::npos) << playing;
    EXPECT_NE(playing.find("application.id = \"" TECLANDIA_APP_ID "\""), std::string::npos) << playing;
    EXPECT_NE(playing.find("application.icon_name = \"" TECLANDIA_APP_ID "\""), std::string::npos)
        << playing;
    EXPECT_NE(playing.find("Corked: no"), std::string::npos) << playing;

    Wait(std::chrono::duration<double>(TPulsePlayer::IdleBeforeCork).count() + 1.0);
    EXPECT_NE(PlayerStream().find("Corked: yes"), std::string::npos)
        << "still running after the silence:\n" << PlayerStream();
    const long before = SoundThreadSwitches();
    ASSERT_GE(before, 0) << "no thread named " << TPulsePlayer::SoundThreadName;
    Wait(2.0);
    EXPECT_EQ(SoundThreadSwitches(), before) << "the sound thread woke while nothing was typed";

    // One stream, the same one, for the next keys.
    start = Recorder->SampleCount();
    player.Play(scType);
    EXPECT_TRUE(WaitForSound(*Recorder, start).Heard) << "no cue after the stream was corked";
    EXPECT_EQ(PlayerStream().substr(0, 20), playing.substr(0, 20)) << "a new stream was opened";
}

// Nothing the sound thread asks of the server waits for its answer: a server that stops
// answering holds neither Play nor Stop, and once it answers again the same player sounds.
TEST_F(PulsePlayerAtServer, AStoppedServerHoldsNeitherPlayNorStopAndItsReturnBringsCuesBack) {
    const pid_t server = SoundServerProcess();
    ASSERT_GT(server, 0) << "no sound server process found through PULSE_SERVER";
    {
        TStoppedProcess stopped(server);
        TPulsePlayer player(BuiltCueFolder());
        player.Start();
        player.Play(scType);
        std::this_thread::sleep_for(std::chrono::milliseconds(700)); // connecting, unanswered
        const auto playAt = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            player.Play(static_cast<TSoundCue>(i % SoundCueCount));
        }
        const std::chrono::duration<double> played = std::chrono::steady_clock::now() - playAt;
        EXPECT_LT(played.count(), 0.5) << "Play waited for the server";
        const auto stopAt = std::chrono::steady_clock::now();
        EXPECT_TRUE(player.Stop(std::chrono::milliseconds(200)))
            << "the sound thread was held by a server that does not answer";
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - stopAt;
        EXPECT_LT(took.count(), 0.5) << "Stop waited past its limit";
        player.Play(scType); // stopped: plays nothing, starts nothing
    }

    // A player connected before the server stops: keys meanwhile are silent, and the first
    // request after it goes on again is heard.
    TPulsePlayer player(BuiltCueFolder());
    player.Start();
    player.Play(scType);
    std::size_t start = Recorder->SampleCount();
    ASSERT_TRUE(WaitForSound(*Recorder, start).Heard) << "a cue before the server stopped";
    {
        TStoppedProcess stopped(server);
        for (int i = 0; i < 200; ++i) {
            player.Play(scType);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        player.Play(scApplause); // the latest request
        Wait(0.1);
        start = Recorder->SampleCount();
    }
    // The latest request is played as soon as the server takes requests again, without waiting
    // for another: the long band cue, not a click.
    const TSoundSpan latest = WaitForSound(*Recorder, start);
    ASSERT_TRUE(latest.Heard) << "the request made while the server was stopped";
    Recorder->WaitForRecorded(start + latest.First, 1.5);
    const TSoundSpan whole = FindSound(Recorder->SamplesSince(start));
    EXPECT_GT(Seconds(whole.Last - whole.First), 1.0) << "a click instead of the band cue";

    start = Recorder->SampleCount();
    player.Play(scHand);
    EXPECT_TRUE(WaitForSound(*Recorder, start).Heard) << "a cue after the server came back";
}
