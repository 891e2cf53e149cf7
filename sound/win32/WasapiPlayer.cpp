#include "WasapiPlayer.h"

#include "CueStore.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>
#include <vector>

#include <windows.h>
#include <audioclient.h>

namespace {

using TClock = std::chrono::steady_clock;

// While a cue plays, how long the thread waits for an engine event before it looks at the stream
// itself: an engine that stopped sending them still gets its cue stopped.
constexpr DWORD PlayingLookMs = 100;

// Windows' own slim lock, held for a scope. It stays in the process (under Wine too), where a
// mutex of the posix thread library costs a trip to the Wine server.
class TLockHeld {
public:
    explicit TLockHeld(SRWLOCK& lock) : Lock(lock) { AcquireSRWLockExclusive(&Lock); }
    ~TLockHeld() { ReleaseSRWLockExclusive(&Lock); }
    TLockHeld(const TLockHeld&) = delete;
    TLockHeld& operator=(const TLockHeld&) = delete;

private:
    SRWLOCK& Lock;
};

// An event handle owned for a scope; nullptr when none could be made.
class TEvent {
public:
    TEvent() : Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~TEvent() {
        if (Handle != nullptr) {
            CloseHandle(Handle);
        }
    }
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    const HANDLE Handle;
};

using TFrames = std::shared_ptr<const std::vector<unsigned char>>;

// The stream and the cue it plays, used by the sound thread only.
class TCueStream {
public:
    TCueStream(std::unique_ptr<TAudioOutput> output, HANDLE audioEvent, HANDLE deviceChanged)
        : Output(std::move(output)), AudioEvent(audioEvent) {
        if (Output != nullptr) {
            Output->WatchDefaultDevice(deviceChanged);
        }
    }
    ~TCueStream() { Close(); }

    TCueStream(const TCueStream&) = delete;
    TCueStream& operator=(const TCueStream&) = delete;

    void Prepare() { Open(); }

    // Plays the cue in place of the one still sounding; nullptr silences it.
    void Play(const std::shared_ptr<const TDecodedCue>& cue) {
        if (cue == nullptr) {
            StopCue();
            return;
        }
        if (!Open()) {
            return;
        }
        HRESULT result = Begin(Mixed(cue));
        if (result == AUDCLNT_E_DEVICE_INVALIDATED) {
            // The device went away since the last cue: this one plays on the new default.
            Close();
            result = Open(true) ? Begin(Mixed(cue)) : S_OK;
        }
        if (FAILED(result)) {
            Close();
        }
    }

    // On the engine's event or a look of the thread's own: tops the buffer up with the rest of
    // the cue, then with silence. The stream is never left to run dry (Wine's engine then puts up
    // to 30 ms of silence before the next cue) and never stopped between keys (a cue started
    // after a stop was now and then not heard under Wine): it runs on silence until it is let go.
    void Continue() {
        if (!Running) {
            return;
        }
        std::uint32_t padding = 0;
        HRESULT result = Output->Padding(padding);
        if (SUCCEEDED(result) && !Played && Written >= Playing->size() / FrameBytes &&
            padding <= Silence) {
            Played = true; // only silence left
            QuietSince = TClock::now();
        }
        if (SUCCEEDED(result)) {
            result = Fill(Buffer - std::min(padding, Buffer));
        }
        if (FAILED(result)) {
            Close();
        }
    }

    // The default device changed: a stream kept open is opened again on the new one.
    void DeviceChanged() {
        if (IsOpen) {
            Close();
            Open(true);
        }
    }

    // How long the thread may sleep before the stream needs it.
    DWORD Timeout() const {
        if (!IsOpen) {
            return INFINITE;
        }
        if (Running && !Played) {
            return PlayingLookMs;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            QuietSince + TWasapiPlayer::IdleBeforeRelease - TClock::now());
        return static_cast<DWORD>(
            std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, PlayingLookMs));
    }

    // Lets go of a stream that has been silent long enough.
    void ReleaseIfIdle() {
        if (IsOpen && (!Running || Played) &&
            TClock::now() - QuietSince >= TWasapiPlayer::IdleBeforeRelease) {
            Close();
        }
    }

private:
    // Whether a stream is open, opening it if not. A request after a failure tries again only
    // once ReopenInterval has passed, so that a machine without a device pays for the try once.
    bool Open(bool now = false) {
        if (IsOpen) {
            return true;
        }
        if (Output == nullptr ||
            (!now && Failed && TClock::now() - FailedAt < TWasapiPlayer::ReopenInterval)) {
            return false;
        }
        if (FAILED(Output->Open(AudioEvent))) {
            Failed = true;
            FailedAt = TClock::now();
            return false;
        }
        Failed = false;
        IsOpen = true;
        Running = false;
        Buffer = Output->BufferFrames();
        QuietSince = TClock::now();
        const TMixFormat format = Output->Format();
        if (!(format == MixFormat)) {
            MixFormat = format;
            MixedCues = {};
        }
        FrameBytes = static_cast<std::size_t>(MixFormat.BytesPerFrame());
        return true;
    }

    void Close() {
        if (IsOpen) {
            if (Running) {
                Output->Stop();
            }
            Output->Close();
        }
        IsOpen = false;
        Running = false;
        Playing.reset();
    }

    // The cue in the mix format, converted once for each version of its file.
    TFrames Mixed(const std::shared_ptr<const TDecodedCue>& cue) {
        for (TMixedCue& mixed : MixedCues) {
            if (mixed.Source == cue) {
                return mixed.Frames;
            }
        }
        TMixedCue& slot = MixedCues[NextSlot];
        NextSlot = (NextSlot + 1) % MixedCues.size();
        slot = TMixedCue{};
        try {
            slot.Frames =
                std::make_shared<const std::vector<unsigned char>>(ConvertCue(*cue, MixFormat));
            slot.Source = cue;
        } catch (...) { // out of memory: silent
            return nullptr;
        }
        return slot.Frames;
    }

    HRESULT Begin(TFrames frames) {
        HRESULT result = S_OK;
        if (Running) {
            result = Output->Stop();
            Running = false;
        }
        if (SUCCEEDED(result)) {
            result = Output->Reset();
        }
        if (frames == nullptr || frames->size() < FrameBytes) {
            Playing.reset();
            QuietSince = TClock::now();
            return result;
        }
        Playing = std::move(frames);
        Written = 0;
        Silence = 0;
        Played = false;
        if (SUCCEEDED(result)) {
            result = Fill(Buffer);
        }
        if (SUCCEEDED(result)) {
            result = Output->Start();
        }
        Running = SUCCEEDED(result);
        return result;
    }

    // Writes what of the cue fits in free frames, then silence behind it.
    HRESULT Fill(std::uint32_t free) {
        const std::size_t total = Playing->size() / FrameBytes;
        if (Written < total) {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(free, total - Written));
            const HRESULT result = Output->Write(Playing->data() + Written * FrameBytes, count);
            if (FAILED(result)) {
                return result;
            }
            Written += count;
            free -= count;
        }
        if (Written >= total && free > 0) {
            const HRESULT result = Output->Write(nullptr, free);
            if (FAILED(result)) {
                return result;
            }
            Silence += free;
        }
        return S_OK;
    }

    void StopCue() {
        if (Running) {
            if (FAILED(Output->Stop())) {
                Close();
            }
            Running = false;
            QuietSince = TClock::now();
        }
        Playing.reset();
    }

    struct TMixedCue {
        std::shared_ptr<const TDecodedCue> Source;
        TFrames Frames;
    };

    const std::unique_ptr<TAudioOutput> Output;
    const HANDLE AudioEvent;
    bool IsOpen = false;
    bool Running = false;
    bool Failed = false;
    TClock::time_point FailedAt;
    TClock::time_point QuietSince; // when the stream last fell silent
    std::uint32_t Buffer = 0;
    TMixFormat MixFormat;
    std::size_t FrameBytes = 0;
    std::array<TMixedCue, SoundCueCount> MixedCues;
    std::size_t NextSlot = 0;
    TFrames Playing;          // the cue the stream plays
    std::size_t Written = 0;  // of its frames
    std::uint32_t Silence = 0; // frames of silence written behind it
    bool Played = false;       // the last of its frames left the buffer
};

// Each cue's file in the folder; an empty path for a cue that plays nothing.
std::array<std::filesystem::path, SoundCueCount> CueFilePaths(std::string_view folder) {
    std::array<std::filesystem::path, SoundCueCount> files;
    const std::array<std::string, SoundCueCount> paths = CuePaths(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = WidePath(paths[i]).value_or(L"");
    }
    return files;
}

} // namespace

std::optional<std::wstring> WidePath(std::string_view path) {
    if (path.size() > INT_MAX || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::wstring wide;
    if (path.empty()) {
        return wide;
    }
    const int length = static_cast<int>(path.size());
    const int count =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (count <= 0) {
        return std::nullopt;
    }
    wide.resize(static_cast<std::size_t>(count));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), count);
    return wide;
}

// Shared by the player and its thread: a thread left behind at Stop keeps it alive.
struct TWasapiPlayer::TState {
    TState(std::string_view folder, TOutputMaker makeOutput)
        : MakeOutput(std::move(makeOutput)), Files(CueFilePaths(folder)) {}
    ~TState() {
        if (Thread != nullptr) {
            CloseHandle(Thread);
        }
    }

    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    const TOutputMaker MakeOutput;
    const std::array<std::filesystem::path, SoundCueCount> Files;
    TEvent Wake;          // the mailbox has news
    TEvent AudioEvent;    // the engine's, each period
    TEvent DeviceChanged; // a new default output device
    SRWLOCK Lock = SRWLOCK_INIT;
    bool Pending = false;
    bool Prepared = false;
    bool Stopping = false;
    bool WakeSent = false; // Wake was signalled and the thread has not yet looked at the mailbox
    TSoundCue Cue = scType; // the pending request
    HANDLE Thread = nullptr;

    static DWORD WINAPI Run(void* parameter) {
        const std::unique_ptr<std::shared_ptr<TState>> state(
            static_cast<std::shared_ptr<TState>*>(parameter));
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        (*state)->Serve();
        if (SUCCEEDED(com)) {
            CoUninitialize();
        }
        return 0;
    }

    void Serve() {
        std::unique_ptr<TAudioOutput> output;
        try {
            output = MakeOutput();
        } catch (...) { // no output: silent
        }
        TCueStore cues(Files);
        TCueStream stream(std::move(output), AudioEvent.Handle, DeviceChanged.Handle);
        const HANDLE handles[] = {Wake.Handle, AudioEvent.Handle, DeviceChanged.Handle};
        for (;;) {
            const DWORD woken = WaitForMultipleObjects(3, handles, FALSE, stream.Timeout());
            std::optional<TSoundCue> cue;
            bool prepare = false;
            {
                TLockHeld held(Lock);
                if (Stopping) {
                    break;
                }
                if (Pending) {
                    cue = Cue;
                    Pending = false;
                }
                prepare = std::exchange(Prepared, false);
                WakeSent = false;
            }
            if (woken == WAIT_OBJECT_0 + 2) {
                stream.DeviceChanged();
            }
            if (prepare) {
                stream.Prepare();
            }
            if (cue) {
                // Play's wake-up may have given this thread the window thread's core: hand it
                // back before the work, or Play would return only once the cue is written.
                SwitchToThread();
                stream.Play(cues.Get(*cue));
            } else {
                stream.Continue();
            }
            stream.ReleaseIfIdle();
        }
    }

    // Under Lock.
    void WakeThread() {
        if (!WakeSent) {
            SetEvent(Wake.Handle);
            WakeSent = true;
        }
    }
};

TWasapiPlayer::TWasapiPlayer(std::string_view folder, TOutputMaker makeOutput)
    : State(std::make_shared<TState>(folder, std::move(makeOutput))) {}

TWasapiPlayer::~TWasapiPlayer() {
    Stop();
}

bool TWasapiPlayer::Start() noexcept {
    TState& state = *State;
    if (state.Stopping) {
        return false;
    }
    if (state.Thread != nullptr) {
        return true;
    }
    if (state.Wake.Handle == nullptr || state.AudioEvent.Handle == nullptr ||
        state.DeviceChanged.Handle == nullptr) {
        return false;
    }
    // The thread owns the state too, so a thread left behind at shutdown never reads freed memory.
    auto* owner = new (std::nothrow) std::shared_ptr<TState>(State);
    if (owner == nullptr) {
        return false;
    }
    state.Thread = CreateThread(nullptr, 0, &TState::Run, owner, 0, nullptr);
    if (state.Thread == nullptr) {
        delete owner;
        return false;
    }
    return true;
}

void TWasapiPlayer::Prepare() noexcept {
    TLockHeld held(State->Lock);
    State->Prepared = true;
    State->WakeThread();
}

void TWasapiPlayer::Play(TSoundCue cue) noexcept {
    // Only the cue: no allocation and only a short, rarely contended lock.
    TLockHeld held(State->Lock);
    State->Cue = cue;
    State->Pending = true;
    State->WakeThread();
}

bool TWasapiPlayer::Stop(std::chrono::milliseconds limit) noexcept {
    TState& state = *State;
    {
        TLockHeld held(state.Lock);
        state.Stopping = true;
        state.WakeSent = false;
        state.WakeThread();
    }
    if (state.Thread == nullptr) {
        return true;
    }
    const auto wait = static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
        limit.count(), 0, INFINITE - 1));
    return WaitForSingleObject(state.Thread, wait) == WAIT_OBJECT_0;
}
