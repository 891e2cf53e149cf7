#pragma once

// The sound cues, where their files live, and how one is requested.
// A request names only the cue: the player knows its file, and never waits for it.

#include "SoundCueList.h"

#include <array>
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

protected:
    ~TSoundPlayer() = default;
};

// The player that PlayCue hands its requests to; nullptr (the start) plays nothing.
void SetSoundPlayer(TSoundPlayer* player) noexcept;

// Requests the cue and returns at once, with no result and no error.
void PlayCue(TSoundCue cue) noexcept;
