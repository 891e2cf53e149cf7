#pragma once

// The program's real sound player: libcanberra on its PulseAudio backend.

#include "SoundCues.h"

#include <chrono>
#include <memory>
#include <string_view>

// Play only drops the cue into a one-slot mailbox and wakes a worker thread, because a call into
// the sound library can take milliseconds. The worker cuts off the cue still sounding and starts
// the newest one; requests that arrive while it is busy replace each other, so the latest wins.
//
// The library is loaded by the worker, not linked, and only on Prepare or the first request: it
// and the sound server client it pulls in stay off the program's start. Without the library, a
// sound server, a device or a playable file the player stays silent and prints nothing.
//
// A call into the library can also never return (a sound server that stopped answering). A
// worker busy in one call for too long is left to it, and the next request starts a fresh worker,
// so one stuck request silences only itself. Play and Stop are called from one thread.
class TCanberraPlayer final : public TSoundPlayer {
public:
    // Plays the cue files of folder, given with its trailing separator: the sound folder, unless a
    // test hands in files of its own.
    explicit TCanberraPlayer(std::string_view folder = SoundFolder());
    // Stops with DefaultStopLimit.
    ~TCanberraPlayer();

    TCanberraPlayer(const TCanberraPlayer&) = delete;
    TCanberraPlayer& operator=(const TCanberraPlayer&) = delete;

    void Play(TSoundCue cue) noexcept override;

    // Has the worker load the library and connect to the sound server now, so that the first
    // request finds them ready; returns at once.
    void Prepare() noexcept;

    // Ends the workers, waiting for them at most limit; later requests play nothing. Returns
    // false when a worker is still inside the sound library at the limit: it is left behind, and
    // the process should then end without running the library's exit-time code (std::_Exit).
    bool Stop(std::chrono::milliseconds limit = DefaultStopLimit) noexcept;

    static constexpr std::chrono::milliseconds DefaultStopLimit{250};

private:
    struct TState;
    std::unique_ptr<TState> State;
};
