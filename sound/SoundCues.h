#pragma once

// The sound cues, where their files live, and how one is requested.
// A request names only the cue: the player knows its file, and never waits for it.

#include "SoundCueList.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

// File name of a cue, spelled as it lies in the sound folder ("TYPE.wav", "RED_LERT.wav"...).
std::string_view CueFileName(TSoundCue cue);

// The fixed folder of the cue files, with its trailing separator. It is chosen when the
// program is built and is never read from a setting, the environment or the program's place.
std::string_view SoundFolder();

// The path of every cue's file in a folder given with its trailing separator, in cue order. A
// player builds them once, so that a key's request allocates and copies nothing.
std::array<std::string, SoundCueCount> CuePaths(std::string_view folder);

// Whatever plays the cue files. Play hands the cue over and returns at once; it never throws and
// never reports whether the sound was heard. A newer request cuts off the one still playing.
class TSoundPlayer {
public:
    virtual void Play(TSoundCue cue) noexcept = 0;
    // Requests are likely soon (a lesson was picked): a player may get its device ready now.
    virtual void Prepare() noexcept {}

protected:
    ~TSoundPlayer() = default;
};

// The lifecycle of each platform's real player. Made with the program, it only takes requests into
// its one-slot mailbox: its sound thread is made by Start, which the program calls once its window
// is on screen (a thread costs milliseconds of start-up under Wine), and a request made before
// then is played as soon as the thread runs. Prepare has the thread get the device ready for a
// first key soon; Stop ends the thread, and the destructor stops with StopLimit.
class TPlatformPlayer : public TSoundPlayer {
public:
    // How long Stop waits for a sound thread that is held up in the sound library.
    static constexpr std::chrono::milliseconds StopLimit{250};

    // Makes the sound thread; later calls do nothing. False when no thread could be made: the
    // player then stays silent.
    virtual bool Start() noexcept = 0;

    // Has the sound thread open the device now, so that the first request finds it ready; returns
    // at once. Made before Start, it waits for the thread as a request does.
    void Prepare() noexcept override = 0;

    // Ends the sound thread, waiting for it at most limit; later requests play nothing. False when
    // the thread had not ended by then: it is left behind, holding what it uses, and the process
    // should then end without running exit-time code.
    virtual bool Stop(std::chrono::milliseconds limit = StopLimit) noexcept = 0;

protected:
    ~TPlatformPlayer() = default;
};

// The player that PlayCue hands its requests to; nullptr (the start) plays nothing.
void SetSoundPlayer(TSoundPlayer* player) noexcept;

// Requests the cue and returns at once, with no result and no error.
void PlayCue(TSoundCue cue) noexcept;

// Tells the player that requests are likely soon; returns at once.
void PrepareCues() noexcept;
