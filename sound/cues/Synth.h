#pragma once

// Small building blocks for the cue generator: tones, noise bursts, envelopes, PCM conversion.

#include <cstdint>
#include <vector>

inline constexpr int CueSampleRate = 44100;

using TSignal = std::vector<double>;

// A fixed-seed generator, so every build writes the same files.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    double Between(double low, double high);

private:
    std::uint64_t Next();
    std::uint64_t State;
};

TSignal Silence(double seconds);

struct TNote {
    double Start = 0;     // seconds into the signal
    double Length = 0;    // seconds, release included
    double Frequency = 0; // Hz of the fundamental
    double Amplitude = 1;
    double Attack = 0.02;              // seconds of a raised-cosine rise
    double Decay = 1e9;                // time constant of the exponential fall, seconds
    double Release = 0.05;             // seconds of the raised-cosine fall at the end
    double VibratoDepth = 0;           // fraction of the frequency
    std::vector<double> Partials{1.0}; // amplitude of harmonics 1, 2, 3...
};

// Mixes the note into the signal (the signal must be long enough).
void AddNote(TSignal& signal, const TNote& note);

struct TBurst {
    double Start = 0;
    double Length = 0.04;
    double Amplitude = 1;
    double Centre = 1500; // Hz of the band-pass
    double Q = 1;
    double Decay = 0.008;
};

// Mixes band-passed noise with a sharp attack and exponential fall into the signal.
void AddNoiseBurst(TSignal& signal, const TBurst& burst, TRandom& random);

// Raised-cosine fades at both ends, so nothing starts or stops with a click.
void FadeEdges(TSignal& signal, double fadeIn, double fadeOut);

// Scales the signal so that its largest magnitude is `peak` of full scale.
std::vector<std::int16_t> ToPcm(const TSignal& signal, double peak);
