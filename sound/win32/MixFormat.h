#pragma once

// The audio engine's mix format, and each cue converted to it once, by the player itself: the
// engine's own conversion is not relied on, since shared mode takes only the mix format on some
// devices and drivers.

#include "CueFile.h"

#include <cstddef>
#include <optional>
#include <vector>

#include <windows.h>
#include <mmreg.h>

struct TMixFormat {
    enum TSample { msFloat32, msInt16, msInt24, msInt32 };
    TSample Sample = msFloat32;
    int Channels = 0;
    int SampleRate = 0;

    int BytesPerSample() const;
    int BytesPerFrame() const { return Channels * BytesPerSample(); }
    bool operator==(const TMixFormat&) const = default;
};

// The mix format the engine describes; nothing for one the player does not write (neither
// 32-bit float nor 16, 24 or 32-bit integer PCM, or no channel or rate).
std::optional<TMixFormat> MixFormatOf(const WAVEFORMATEX& format);

// The longest cue the player converts, in bytes of the mix format (about three minutes of 48 kHz
// float stereo): a longer cue plays its beginning only.
constexpr std::size_t MaxMixedBytes = 64u << 20;

// The cue's frames in the mix format: its rate converted by linear interpolation, a mono cue on
// the first two channels, a cue of more channels than the device mixed down to mono or cut to
// the channels the device has, channels the cue lacks silent.
std::vector<unsigned char> ConvertCue(const TDecodedCue& cue, const TMixFormat& mix);
