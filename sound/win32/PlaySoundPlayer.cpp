#include "PlaySoundPlayer.h"

#include "CueStore.h"

#include <array>
#include <climits>
#include <thread>

#include <windows.h>
#include <mmsystem.h>

namespace {

// How long shutting down waits for a worker that is inside PlaySound before leaving it behind.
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

using TPlaySoundW = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);

// winmm is loaded by the first request, on the worker, not linked: loading it and the audio
// compression manager it starts costs every start-up (and some 360 KiB) under Wine, whether or
// not a key is ever typed. Only from the system folder, never a winmm.dll beside the program.
TPlaySoundW LoadPlaySound() {
    static const TPlaySoundW play = [] {
        HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return winmm ? reinterpret_cast<TPlaySoundW>(
                           reinterpret_cast<void (*)()>(GetProcAddress(winmm, "PlaySoundW")))
                     : nullptr;
    }();
    return play;
}

} // namespace

void PlayWaveImageAsync(std::span<const unsigned char> image) {
    if (const TPlaySoundW play = LoadPlaySound()) {
        if (image.empty()) {
            play(nullptr, nullptr, 0);
        } else {
            play(reinterpret_cast<LPCWSTR>(image.data()), nullptr,
                 SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
        }
    }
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
    TWorker(std::string_view folder, TPlayFunction play)
        : PlayImage(play), Cues(CueFilePaths(folder)) {}

    const TPlayFunction PlayImage;
    TCueStore Cues;                             // used by the worker only
    std::shared_ptr<const TDecodedCue> Playing; // the image PlaySound may still be reading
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
            {
                TLockHeld held(Lock);
                while (!Pending && !Stopping) {
                    SleepConditionVariableSRW(&Wake, &Lock, INFINITE, 0);
                }
                if (Stopping) {
                    break;
                }
                cue = Cue;
                Pending = false;
            }
            // Play's wake-up may have given this thread the window thread's core: hand it back
            // before the long call, or Play would return only once PlaySound lets go of it.
            SwitchToThread();
            PlayCueImage(cue);
        }
        if (Playing != nullptr) {
            PlayImage({}); // its memory goes with the worker
            Playing.reset();
        }
        TLockHeld held(Lock);
        Done = true;
        WakeAllConditionVariable(&Finished);
    }

    void PlayCueImage(TSoundCue cue) {
        std::shared_ptr<const TDecodedCue> next = Cues.Get(cue);
        if (next == nullptr) {
            PlayImage({}); // silence, cutting off the cue still sounding as any request does
        } else {
            // The store let go of the image still playing when its file changed: stop it before
            // its memory is freed below.
            if (Playing != nullptr && Playing != next && Playing.use_count() == 1) {
                PlayImage({});
            }
            PlayImage(next->WaveImage());
        }
        Playing = std::move(next);
    }
};

TPlaySoundPlayer::TPlaySoundPlayer(std::string_view folder, TPlayFunction play)
    : Worker(std::make_shared<TWorker>(folder, play)) {}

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
