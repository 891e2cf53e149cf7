/*
 * Turns the engine's WAVEFORMATEX into a TMixFormat, or refuses it, and resamples a decoded cue
 * into bytes of that format. ConvertCue walks the output frames, has ChannelSample fetch each
 * channel at the two cue frames around the position, blends them and lets PutSample encode the
 * result. Between those steps samples are doubles from -1 to 1, so reading does not depend on the
 * width written. MixFormatOf accepts just the layouts PutSample can write; a new one needs both
 * changed, and BytesPerSample too.
 */
#include "MixFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <ks.h>
#include <ksmedia.h>

namespace {

// The headers declare the subformats for a library to define: their values, here.
const GUID FloatSubformat = {STATIC_KSDATAFORMAT_SUBTYPE_IEEE_FLOAT};
const GUID IntegerSubformat = {STATIC_KSDATAFORMAT_SUBTYPE_PCM};

} // namespace

int TMixFormat::BytesPerSample() const {
    switch (Sample) {
    case msInt16:
        return 2;
    case msInt24:
        return 3;
    case msFloat32:
    case msInt32:
        break;
    }
    return 4;
}

std::optional<TMixFormat> MixFormatOf(const WAVEFORMATEX& format) {
    if (format.nChannels == 0 || format.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    bool isInteger = format.wFormatTag == WAVE_FORMAT_PCM;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // cbSize counts the bytes behind the WAVEFORMATEX: 40 - 18 = 22 must be there before the
        // cast may read SubFormat.
        if (format.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
            return std::nullopt;
        }
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        isFloat = IsEqualGUID(extensible.SubFormat, FloatSubformat);
        isInteger = IsEqualGUID(extensible.SubFormat, IntegerSubformat);
    }
    TMixFormat mix;
    mix.Channels = format.nChannels;
    mix.SampleRate = static_cast<int>(std::min<DWORD>(format.nSamplesPerSec, 1'000'000));
    if (isFloat && format.wBitsPerSample == 32) {
        mix.Sample = TMixFormat::msFloat32;
    } else if (isInteger && format.wBitsPerSample == 16) {
        mix.Sample = TMixFormat::msInt16;
    } else if (isInteger && format.wBitsPerSample == 24) {
        mix.Sample = TMixFormat::msInt24;
    } else if (isInteger && format.wBitsPerSample == 32) {
        mix.Sample = TMixFormat::msInt32; // 24 valid bits or 32: both left-aligned
    } else {
        return std::nullopt;
    }
    // PutSample packs samples without gaps, so 24-bit stereo must have frames of 2 * 3 = 6 bytes;
    // a block of 8 is refused.
    if (format.nBlockAlign != mix.BytesPerFrame()) {
        return std::nullopt;
    }
    return mix;
}

namespace {

// One sample of the cue, from -1 to 1.
double CueSample(const TDecodedCue& cue, std::size_t frame, int channel) {
    const TCueFormat& format = cue.Format();
    const unsigned char* at = cue.Samples().data() +
                              frame * static_cast<std::size_t>(format.BytesPerFrame()) +
                              static_cast<std::size_t>(channel * format.BitsPerSample / 8);
    if (format.BitsPerSample == 8) {
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
        return (static_cast<int>(at[0]) - 128) / 128.0;
    }
    // Little-endian; the cast to int16_t restores the sign, so bytes 00 80 become -32768, that is
    // -1.
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
    return value / 32768.0;
}

// What the device's channel plays of the cue's frame.
double ChannelSample(const TDecodedCue& cue, std::size_t frame, int channel, int mixChannels) {
    const int cueChannels = cue.Format().Channels;
    if (mixChannels == 1 && cueChannels > 1) {
        double sum = 0;
        for (int c = 0; c < cueChannels; ++c) {
            sum += CueSample(cue, frame, c);
        }
        // The average, unlike the sum, cannot pass full scale.
        return sum / cueChannels;
    }
    if (cueChannels == 1) {
        return channel < 2 ? CueSample(cue, frame, 0) : 0.0;
    }
    return channel < cueChannels ? CueSample(cue, frame, channel) : 0.0;
}

// An integer sample of the given full scale: a 16-bit cue's samples reach the device unchanged,
// only widened.
std::int32_t Scaled(double value, double fullScale) {
    // The upper limit is one less because 1.0 * 32768 does not fit 16 bits. A cue sample of 1000
    // comes out as 1000 again, or as 256000 (1000 * 256) in 24 bits.
    return static_cast<std::int32_t>(std::clamp(std::round(value * fullScale), -fullScale, fullScale - 1));
}

void PutSample(unsigned char* at, double value, TMixFormat::TSample sample) {
    value = std::clamp(value, -1.0, 1.0);
    std::uint32_t bits = 0;
    switch (sample) {
    case TMixFormat::msFloat32: {
        const float f = static_cast<float>(value);
        std::memcpy(at, &f, sizeof f);
        return;
    }
    case TMixFormat::msInt16:
        bits = static_cast<std::uint32_t>(Scaled(value, 32768.0));
        break;
    case TMixFormat::msInt24:
        bits = static_cast<std::uint32_t>(Scaled(value, 8388608.0));
        break;
    case TMixFormat::msInt32:
        bits = static_cast<std::uint32_t>(Scaled(value, 2147483648.0));
        break;
    }
    // Low byte first. The unsigned bits keep two's complement, so -2 in 24 bits is written FE FF
    // FF.
    for (int i = 0; i < (sample == TMixFormat::msInt16 ? 2 : sample == TMixFormat::msInt24 ? 3 : 4); ++i) {
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

} // namespace

std::vector<unsigned char> ConvertCue(const TDecodedCue& cue, const TMixFormat& mix) {
    const TCueFormat& format = cue.Format();
    const std::size_t cueFrames =
        cue.Samples().size() / static_cast<std::size_t>(format.BytesPerFrame());
    const auto frameBytes = static_cast<std::size_t>(mix.BytesPerFrame());
    if (cueFrames == 0 || frameBytes == 0) {
        return {};
    }
    // Each frame of the device's rate, taken between the two cue frames around it.
    const double step = static_cast<double>(format.SampleRate) / mix.SampleRate;
    // Rounded up so the cue's end is kept: 100 frames at 22050 Hz for 48000 Hz have a step of
    // 0.459375 and give 218 frames. The limit is divided by the frame size first, so a cut falls
    // between whole frames.
    const auto mixFrames = std::min(
        static_cast<std::size_t>(std::ceil(static_cast<double>(cueFrames) / step)),
        MaxMixedBytes / frameBytes);
    std::vector<unsigned char> frames(mixFrames * frameBytes);
    const auto sampleBytes = static_cast<std::size_t>(mix.BytesPerSample());
    for (std::size_t j = 0; j < mixFrames; ++j) {
        const double position = static_cast<double>(j) * step;
        // With that step, output frame 3 lies at 1.378: cue frames 1 and 2, weight 0.378. Both
        // indexes stop at the last cue frame, whose value is then held.
        const auto before = std::min(static_cast<std::size_t>(position), cueFrames - 1);
        const std::size_t after = std::min(before + 1, cueFrames - 1);
        const double weight = position - static_cast<double>(before);
        for (int c = 0; c < mix.Channels; ++c) {
            const double a = ChannelSample(cue, before, c, mix.Channels);
            const double b = after == before ? a : ChannelSample(cue, after, c, mix.Channels);
            PutSample(frames.data() + j * frameBytes + static_cast<std::size_t>(c) * sampleBytes,
                      a + (b - a) * weight, mix.Sample);
        }
    }
    return frames;
}
