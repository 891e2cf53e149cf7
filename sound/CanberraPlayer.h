#pragma once

// The program's real sound player: libcanberra on its PulseAudio backend.

#include "SoundCues.h"

#include <memory>

// Play only drops the path into a one-slot mailbox and wakes a worker thread, because a call into
// the sound library can take milliseconds. The worker cuts off the cue still sounding and starts
// the newest one; requests that arrive while it is busy replace each other, so the latest wins.
// Without a sound server, a device or a playable file it stays silent and prints nothing.
class TCanberraPlayer final : public TSoundPlayer {
public:
    TCanberraPlayer();
    ~TCanberraPlayer();

    TCanberraPlayer(const TCanberraPlayer&) = delete;
    TCanberraPlayer& operator=(const TCanberraPlayer&) = delete;

    void Play(const std::string& path) noexcept override;

private:
    struct TWorker;
    std::unique_ptr<TWorker> Worker;
};
