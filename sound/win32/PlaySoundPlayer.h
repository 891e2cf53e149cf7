#pragma once

// The program's sound player on Windows: PlaySound with each cue's file as the cue reader
// decoded it, played from memory, asynchronously.

#include "SoundCues.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The call the player makes: PlaySoundW(image, nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT),
// or PlaySoundW(nullptr, nullptr, 0) for an empty image, which stops the sound still playing and
// returns once it has let go of its memory. The first call loads winmm from the system folder;
// without it, nothing plays.
void PlayWaveImageAsync(std::span<const unsigned char> image);

// PlaySound itself can block the caller: the first call of a process opens the sound device
// (0.3-0.9 s under Wine) and a second call waits for that. So Play only drops the cue into a
// one-slot mailbox and wakes a worker thread that makes the call; requests that arrive while it
// is busy replace each other, so the latest wins. PlaySound cuts off the cue still sounding.
//
// PlaySound never sees a file: a file whose header claims more than it holds makes PlaySound
// read past its buffer and the process vanish. The worker hands it only the image of a cue the
// reader accepted, kept in memory until its file changes (TCueStore); a missing or broken file
// stops the cue still sounding and plays nothing. An image is freed only after PlaySound has been
// told to stop playing it. Shutting down never waits for the device: a worker still inside
// PlaySound is left behind, and ends with the process.
//
// The worker starts on Start, not with the player: making a thread costs milliseconds of the
// start-up under Wine, so the program starts it once its window is on screen. A request made
// before that waits in the mailbox and is played as soon as the worker runs.
class TPlaySoundPlayer final : public TSoundPlayer {
public:
    // What the worker calls with each request's image, or an empty one to stop; PlaySound unless
    // a test puts in another.
    using TPlayFunction = void (*)(std::span<const unsigned char> image);

    // Plays the cue files of folder, given with its trailing separator: the sound folder, unless
    // a test hands in files or a stand-in for PlaySound of its own.
    explicit TPlaySoundPlayer(std::string_view folder = SoundFolder(),
                              TPlayFunction play = PlayWaveImageAsync);
    ~TPlaySoundPlayer();

    TPlaySoundPlayer(const TPlaySoundPlayer&) = delete;
    TPlaySoundPlayer& operator=(const TPlaySoundPlayer&) = delete;

    // Starts the worker; later calls do nothing. False when no thread could be made: the
    // player then stays silent.
    bool Start() noexcept;

    void Play(TSoundCue cue) noexcept override;

private:
    struct TWorker;
    std::shared_ptr<TWorker> Worker;
    bool Started = false;
};

// A UTF-8 path as Windows takes it. Nothing for a path that is not UTF-8 or holds a NUL (it
// would name another file): the player then plays nothing for that cue.
std::optional<std::wstring> PlaySoundPath(std::string_view path);
