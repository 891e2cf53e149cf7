#pragma once

// The six sound cues, where their files live, and how one is requested.
// A request names the cue's file anew every time and never waits for it.

#include <array>
#include <string>
#include <string_view>

enum class TSoundCue { scType, scHand, scRedLert, scAlert, scCongrats, scApplause };
using enum TSoundCue;

inline constexpr int SoundCueCount = 6;

// File name of a cue, spelled as it lies in the sound folder ("TYPE.wav", "RED_LERT.wav"...).
std::string_view CueFileName(TSoundCue cue);

// The fixed folder of the cue files, with its trailing separator. It is chosen when the
// program is built and is never read from a setting, the environment or the program's place.
std::string_view SoundFolder();

// SoundFolder() followed directly by the cue's file name; built once, so that a key's request
// allocates nothing.
const std::string& CuePath(TSoundCue cue);

// Whatever plays a cue file. Play hands the path over and returns at once; it never throws and
// never reports whether the sound was heard. A newer request cuts off the one still playing.
class TSoundPlayer {
public:
    virtual void Play(const std::string& path) noexcept = 0;

protected:
    ~TSoundPlayer() = default;
};

// The player that PlayCue hands its requests to; nullptr (the start) plays nothing.
void SetSoundPlayer(TSoundPlayer* player) noexcept;

// Requests the cue and returns at once, with no result and no error.
void PlayCue(TSoundCue cue) noexcept;
