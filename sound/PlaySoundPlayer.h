#pragma once

// The program's sound player on Windows: PlaySound with the cue's file name, asynchronously.

#include "SoundCues.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// PlaySound itself can block the caller: the first call of a process opens the sound device
// (0.3-0.9 s under Wine) and a second call waits for that. So Play only drops the path into a
// one-slot mailbox and wakes a worker thread that makes the call; requests that arrive while it
// is busy replace each other, so the latest wins. PlaySound cuts off the cue still sounding.
// A missing or unplayable file stays silent (no default sound). Shutting down never waits for
// the device: a worker still inside PlaySound is left behind, and ends with the process.
class TPlaySoundPlayer final : public TSoundPlayer {
public:
    // What the worker calls with each request's path; PlaySound unless a test puts in another.
    using TPlayFunction = void (*)(const wchar_t* path);

    TPlaySoundPlayer();
    explicit TPlaySoundPlayer(TPlayFunction play);
    ~TPlaySoundPlayer();

    TPlaySoundPlayer(const TPlaySoundPlayer&) = delete;
    TPlaySoundPlayer& operator=(const TPlaySoundPlayer&) = delete;

    void Play(const std::string& path) noexcept override;

private:
    struct TWorker;
    std::shared_ptr<TWorker> Worker;
};

// The call the player makes: PlaySoundW(path, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT).
// The first call loads winmm from the system folder; without it, nothing plays.
void PlayFileAsync(const wchar_t* path);

// A request's UTF-8 path as PlaySoundW takes it. Nothing for a path that is not UTF-8, holds a
// NUL (it would name another file) or is longer than the player takes: such a request is dropped.
std::optional<std::wstring> PlaySoundPath(std::string_view path);

// The longest path, in bytes, that the player takes.
inline constexpr std::size_t MaxPlaySoundPathLength = 4095;
