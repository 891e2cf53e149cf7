#pragma once

// The program's real sound player on Linux: one libpulse playback stream, which both PulseAudio
// and PipeWire's PulseAudio service take.

#include "SoundCues.h"

#include <chrono>
#include <memory>
#include <string_view>

// Play only drops the cue into a one-slot mailbox and wakes the sound thread. That thread keeps
// the six cues decoded in memory (TCueStore: a file is read again only when it changed) and one
// playback stream open at the server; a request flushes whatever the stream still holds and
// writes the new cue, so the latest request wins. After a few seconds of silence the stream is
// corked, so the device may sleep, and the thread sleeps until the next request.
//
// Everything the thread asks of the server is asynchronous: a server that stops answering
// leaves it waiting on nothing, requests meanwhile only replace each other (one flush and one
// cue at most are ever on the way), and Stop never waits for the server. A server that went
// away is looked for again at the next request, at most once a second. The library is loaded by
// the thread, not linked, and only on Prepare or the first request. Without the library, a
// server or a playable file the player stays silent and prints nothing. Its lifecycle is
// TPlatformPlayer's.
class TPulsePlayer final : public TPlatformPlayer {
public:
    // Plays the cue files of folder, given with its trailing separator: the sound folder, unless a
    // test hands in files of its own.
    explicit TPulsePlayer(std::string_view folder = SoundFolder());
    ~TPulsePlayer();

    TPulsePlayer(const TPulsePlayer&) = delete;
    TPulsePlayer& operator=(const TPulsePlayer&) = delete;

    void Play(TSoundCue cue) noexcept override;
    bool Start() noexcept override;
    // Loads the library and connects to the sound server, with the stream opened corked.
    void Prepare() noexcept override;
    bool Stop(std::chrono::milliseconds limit = StopLimit) noexcept override;

    // The sound thread's name, as tools that list threads show it.
    static constexpr const char* SoundThreadName = "teclandia-sound";

    // How long the stream stays open and running after a cue has ended.
    static constexpr std::chrono::seconds IdleBeforeCork{3};

private:
    struct TState;
    std::shared_ptr<TState> State;
};
