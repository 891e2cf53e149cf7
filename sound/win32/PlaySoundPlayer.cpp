#include "PlaySoundPlayer.h"

#include "CueStore.h"

#include <array>
#include <climits>
#include <thread>

#include <windows.h>

namespace {

// How long shutting down waits for a worker that is inside a device call before leaving it
// behind.
constexpr DWORD StopWaitMs = 250;

// Windows' own slim lock, held for a scope. It and CONDITION_VARIABLE stay in the process (under
// Wine too), where the mutex and condition variable of the posix thread library cost a trip to
// the Wine server on each wake-up, which made Play take 0.3 ms at the median.
class TLockHeld {
public:
    explicit TLockHeld(SRWLOCK& lock) : Lock(lock) { AcquireSRWLockExclusive(&Lock); }
    ~TLockHeld() { ReleaseSRWLockExclusive(&Lock); }
    TLockHeld(const TLockHeld&) = delete;
    TLockHeld& operator=(const TLockHeld&) = delete;

private:
    SRWLOCK& Lock;
};

} // namespace

std::optional<std::wstring> PlaySoundPath(std::string_view path) {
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

namespace {

// Each cue's file in the folder; an empty path for a cue that plays nothing.
std::array<std::filesystem::path, SoundCueCount> CueFilePaths(std::string_view folder) {
    std::array<std::filesystem::path, SoundCueCount> files;
    const std::array<std::string, SoundCueCount> paths = CuePaths(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = PlaySoundPath(paths[i]).value_or(L"");
    }
    return files;
}

} // namespace

struct TPlaySoundPlayer::TWorker {
    TWorker(std::string_view folder, std::shared_ptr<TCueOutput> output)
        : Output(std::move(output)), Cues(CueFilePaths(folder)) {}

    const std::shared_ptr<TCueOutput> Output;   // used by the worker only
    TCueStore Cues;                             // used by the worker only
    std::shared_ptr<const TDecodedCue> Playing; // the cue the output may still be reading
    SRWLOCK Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE Wake = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE Finished = CONDITION_VARIABLE_INIT;
    bool Pending = false;
    bool Stopping = false;
    bool Done = false;
    TSoundCue Cue = scType; // the pending request

    void Run() {
        for (;;) {
            TSoundCue cue{};
            bool idle = false;
            {
                TLockHeld held(Lock);
                while (!Pending && !Stopping && !idle) {
                    idle = !SleepConditionVariableSRW(&Wake, &Lock, Output->IdleWaitMs(), 0) &&
                           GetLastError() == ERROR_TIMEOUT;
                }
                if (Stopping) {
                    break;
                }
                if (Pending) {
                    cue = Cue;
                    Pending = false;
                    idle = false;
                }
            }
            if (idle) {
                Output->Idle();
                continue;
            }
            // Play's wake-up may have given this thread the window thread's core: hand it back
            // before the long call, or Play would return only once the device lets go of it.
            SwitchToThread();
            PlayCue(cue);
        }
        Output->Close();
        Playing.reset(); // only once the device has let go of it
        TLockHeld held(Lock);
        Done = true;
        WakeAllConditionVariable(&Finished);
    }

    void PlayCue(TSoundCue cue) {
        std::shared_ptr<const TDecodedCue> next = Cues.Get(cue);
        if (next == nullptr) {
            Output->Stop(); // silence, cutting off the cue still sounding as any request does
        } else {
            Output->Play(next);
        }
        // The cue played before is freed here if the store let go of it (its file changed):
        // the output has let go of it by now.
        Playing = std::move(next);
    }
};

TPlaySoundPlayer::TPlaySoundPlayer(std::string_view folder, std::shared_ptr<TCueOutput> output)
    : Worker(std::make_shared<TWorker>(
          folder, output ? std::move(output) : std::make_shared<TWaveOutOutput>())) {}

bool TPlaySoundPlayer::Start() noexcept {
    if (Started) {
        return true;
    }
    try {
        // The thread owns the worker's state too, so a thread left behind at shutdown never
        // reads freed memory.
        std::thread([worker = Worker] { worker->Run(); }).detach();
    } catch (...) {
        return false;
    }
    Started = true;
    return true;
}

TPlaySoundPlayer::~TPlaySoundPlayer() {
    TLockHeld held(Worker->Lock);
    Worker->Stopping = true;
    if (!Started) {
        return;
    }
    WakeConditionVariable(&Worker->Wake);
    // A worker still opening the device would hold up the window's closing: wait only briefly.
    const ULONGLONG deadline = GetTickCount64() + StopWaitMs;
    while (!Worker->Done) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline ||
            !SleepConditionVariableSRW(&Worker->Finished, &Worker->Lock,
                                       static_cast<DWORD>(deadline - now), 0)) {
            break;
        }
    }
}

void TPlaySoundPlayer::Play(TSoundCue cue) noexcept {
    {
        // Only the cue: no allocation and only a short, rarely contended lock.
        TLockHeld held(Worker->Lock);
        Worker->Cue = cue;
        Worker->Pending = true;
    }
    WakeConditionVariable(&Worker->Wake);
}
