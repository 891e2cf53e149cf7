#pragma once

// The program's sound player on Windows: each cue's file as the cue reader decoded it, played
// from memory on one waveOut device (TWaveOutOutput) that a worker thread keeps open while cues
// come.

#include "SoundCues.h"
#include "WaveOutOutput.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Opening the device can block the caller (the first open of a process takes 0.3-0.9 s under
// Wine), and so can any waveOut call while the device is busy. So Play only drops the cue into a
// one-slot mailbox and wakes a worker thread that drives the device; requests that arrive while
// it is busy replace each other, so the latest wins. Each request cuts off the cue still
// sounding.
//
// The device never sees a file: a file whose header claims more than it holds would have it
// read past its buffer. The worker hands it only the samples of a cue the reader accepted, kept
// in memory until its file changes (TCueStore); a missing or broken file stops the cue still
// sounding and plays nothing. A cue's memory is freed only after the device has let go of it.
// Shutting down never waits for the device: a worker still inside a device call is left behind,
// and ends with the process.
//
// The worker starts on Start, not with the player: making a thread costs milliseconds of the
// start-up under Wine, so the program starts it once its window is on screen. A request made
// before that waits in the mailbox and is played as soon as the worker runs. The device is
// opened by the first request, not by Start: an open device costs memory all the time.
class TPlaySoundPlayer final : public TSoundPlayer {
public:
    // Plays the cue files of folder, given with its trailing separator, on output: the sound
    // folder and a TWaveOutOutput, unless a test hands in files or a stand-in of its own. The
    // output is used by the worker thread only.
    explicit TPlaySoundPlayer(std::string_view folder = SoundFolder(),
                              std::shared_ptr<TCueOutput> output = nullptr);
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
