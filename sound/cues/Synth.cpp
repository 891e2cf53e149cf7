/*
 * Builds sounds by adding into a buffer of doubles: Silence fixes the length, AddNote and
 * AddNoiseBurst mix onto what is already there, and FadeEdges shapes the ends. Sums may go beyond
 * 1, since levels are only brought into range by ToPcm at the end. Noise comes from the caller's
 * TRandom, so the order of the bursts affects the samples.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

std::size_t ToIndex(double seconds) {
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * CueSampleRate));
}

// Climbs from 0 to 1 and stays flat outside that span, so a release factor of time left / release
// holds at 1 until the release begins.
double RaisedCosine(double fraction) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(fraction, 0.0, 1.0));
}

// Band-pass biquad (constant peak gain), from the usual audio-EQ formulas.
class TBandPass {
public:
    TBandPass(double centre, double q) {
        const double w = TwoPi * centre / CueSampleRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        B0 = alpha / a0;
        B2 = -alpha / a0;
        A1 = -2 * std::cos(w) / a0;
        A2 = (1 - alpha) / a0;
    }

    double Process(double x) {
        const double y = B0 * x + B2 * X2 - A1 * Y1 - A2 * Y2;
        // The older input and output must be shifted before the newer ones are overwritten.
        X2 = X1;
        X1 = x;
        Y2 = Y1;
        Y1 = y;
        return y;
    }

private:
    double B0, B2, A1, A2;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};

} // namespace

std::uint64_t TRandom::Next() {
    // splitmix64
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double TRandom::Between(double low, double high) {
    // The top 53 bits fit a double exactly, so unit is at least 0 and below 1.
    const double unit = static_cast<double>(Next() >> 11) / static_cast<double>(1ULL << 53);
    return low + (high - low) * unit;
}

TSignal Silence(double seconds) {
    return TSignal(ToIndex(seconds), 0.0);
}

void AddNote(TSignal& signal, const TNote& note) {
    const std::size_t first = ToIndex(note.Start);
    const std::size_t count = ToIndex(note.Length);
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / CueSampleRate;
        const double vibrato =
            note.VibratoDepth * std::sin(TwoPi * 5.5 * t) * RaisedCosine(t / 0.3);
        // Phase is summed sample by sample, so vibrato bends the pitch without jumps in the wave;
        // a steady 440 Hz adds about 0.0627 radians each time.
        phase += TwoPi * note.Frequency * (1 + vibrato) / CueSampleRate;
        double value = 0;
        for (std::size_t h = 0; h < note.Partials.size(); ++h) {
            value += note.Partials[h] * std::sin(phase * static_cast<double>(h + 1));
        }
        // Attack, Decay and Release must be above zero: a zero Attack makes 0/0 at the first
        // sample.
        const double envelope = RaisedCosine(t / note.Attack) * std::exp(-t / note.Decay) *
                                RaisedCosine((note.Length - t) / note.Release);
        signal[first + i] += note.Amplitude * envelope * value;
    }
}

void AddNoiseBurst(TSignal& signal, const TBurst& burst, TRandom& random) {
    TBandPass filter(burst.Centre, burst.Q);
    const std::size_t first = ToIndex(burst.Start);
    const std::size_t count = ToIndex(burst.Length);
    for (std::size_t i = 0; i < count && first + i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / CueSampleRate;
        const double envelope = RaisedCosine(t / 0.0008) * std::exp(-t / burst.Decay) *
                                RaisedCosine((burst.Length - t) / 0.003);
        signal[first + i] += burst.Amplitude * envelope * filter.Process(random.Between(-1, 1));
    }
}

void FadeEdges(TSignal& signal, double fadeIn, double fadeOut) {
    const double length = static_cast<double>(signal.size()) / CueSampleRate;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / CueSampleRate;
        signal[i] *= RaisedCosine(t / fadeIn) * RaisedCosine((length - t) / fadeOut);
    }
}

std::vector<std::int16_t> ToPcm(const TSignal& signal, double peak) {
    double largest = 0;
    for (const double value : signal) {
        largest = std::max(largest, std::abs(value));
    }
    // A silent signal gets scale 0 instead of a division by zero. With peak 0.5 and largest 2 the
    // scale is 8191.75, so 2 becomes 16384; peak must not exceed 1 or samples leave the 16-bit
    // range.
    const double scale = largest > 0 ? peak * 32767 / largest : 0;
    std::vector<std::int16_t> pcm;
    pcm.reserve(signal.size());
    for (const double value : signal) {
        pcm.push_back(static_cast<std::int16_t>(std::lround(value * scale)));
    }
    return pcm;
}
