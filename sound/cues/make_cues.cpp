// Writes the cue files into the folder given as the only argument, each under its name in the
// cue list. Run by the build, so the sounds are kept as code and every build writes the same bytes.

#include "SoundCueList.h"
#include "Synth.h"
#include "WaveFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>

namespace {

// Equal-tempered pitches used below.
constexpr double C4 = 261.63, E4 = 329.63, G4 = 392.00, A4 = 440.00, C5 = 523.25, Cs5 = 554.37,
                 E5 = 659.25, G5 = 783.99, A5 = 880.00, C6 = 1046.50;

const std::vector<double> Mellow{1.0, 0.25, 0.08};
const std::vector<double> Mallet{1.0, 0.05, 0.25, 0.0, 0.08};
const std::vector<double> Bell{1.0, 0.35, 0.15, 0.1, 0.05};
const std::vector<double> Brass{1.0, 0.7, 0.5, 0.35, 0.22, 0.12, 0.06};

// A typebar striking the platen: a short bright noise burst, the ring of the bar, a low thud and
// the faint rebound, all gone within a few tens of milliseconds.
TSignal TypewriterStrike() {
    TRandom random(0x7E1A0001);
    TSignal signal = Silence(0.050);
    AddNoiseBurst(
        signal,
        {.Start = 0, .Length = 0.030, .Amplitude = 3.0, .Centre = 3500, .Q = 0.8, .Decay = 0.0035},
        random);
    AddNoiseBurst(signal,
                  {.Start = 0.011,
                   .Length = 0.015,
                   .Amplitude = 0.8,
                   .Centre = 2500,
                   .Q = 1.5,
                   .Decay = 0.002},
                  random);
    const double ring = 0.008;
    AddNote(signal, {.Start = 0,
                     .Length = 0.045,
                     .Frequency = 2400,
                     .Amplitude = 0.35,
                     .Attack = 0.0005,
                     .Decay = ring,
                     .Release = 0.01,
                     .Partials = {1.0, 0, 0.3}});
    AddNote(signal, {.Start = 0,
                     .Length = 0.045,
                     .Frequency = 170,
                     .Amplitude = 0.3,
                     .Attack = 0.001,
                     .Decay = 0.010,
                     .Release = 0.01});
    FadeEdges(signal, 0.0003, 0.004);
    return signal;
}

// Below one key a second: a slow, soft descent that settles on a quiet chord.
TSignal KeepCalm() {
    TSignal signal = Silence(2.8);
    const double starts[] = {0.0, 0.5, 1.0};
    const double pitches[] = {G4, E4, C4};
    for (int i = 0; i < 3; ++i) {
        AddNote(signal, {.Start = starts[i],
                         .Length = 1.1,
                         .Frequency = pitches[i],
                         .Amplitude = 0.6,
                         .Attack = 0.06,
                         .Decay = 0.6,
                         .Release = 0.3,
                         .Partials = Mellow});
    }
    for (const double pitch : {C4, E4, G4}) {
        AddNote(signal, {.Start = 1.45,
                         .Length = 1.3,
                         .Frequency = pitch,
                         .Amplitude = 0.3,
                         .Attack = 0.12,
                         .Decay = 0.8,
                         .Release = 0.5,
                         .Partials = Mellow});
    }
    FadeEdges(signal, 0.01, 0.2);
    return signal;
}

// One to two keys a second: a light rising figure that asks for more.
TSignal KeepGoing() {
    TSignal signal = Silence(1.3);
    const double pitches[] = {C5, E5, G5};
    for (int i = 0; i < 3; ++i) {
        AddNote(signal, {.Start = 0.15 * i,
                         .Length = 0.45,
                         .Frequency = pitches[i],
                         .Amplitude = 0.6,
                         .Attack = 0.008,
                         .Decay = 0.2,
                         .Release = 0.1,
                         .Partials = Mallet});
    }
    for (const double pitch : {G5, C6}) {
        AddNote(signal, {.Start = 0.5,
                         .Length = 0.75,
                         .Frequency = pitch,
                         .Amplitude = 0.45,
                         .Attack = 0.01,
                         .Decay = 0.3,
                         .Release = 0.2,
                         .Partials = Mallet});
    }
    FadeEdges(signal, 0.005, 0.1);
    return signal;
}

// Two to three keys a second: a bright, quick bell arpeggio.
TSignal Good() {
    TSignal signal = Silence(1.4);
    const double pitches[] = {A4, Cs5, E5, A5};
    for (int i = 0; i < 4; ++i) {
        AddNote(signal, {.Start = 0.09 * i,
                         .Length = 1.0,
                         .Frequency = pitches[i],
                         .Amplitude = i == 3 ? 0.6 : 0.45,
                         .Attack = 0.004,
                         .Decay = 0.35,
                         .Release = 0.3,
                         .Partials = Bell});
    }
    FadeEdges(signal, 0.003, 0.15);
    return signal;
}

// Three to four keys a second: a short brass fanfare, three pick-up notes and a held chord.
TSignal Fanfare() {
    TSignal signal = Silence(1.7);
    for (int i = 0; i < 3; ++i) {
        AddNote(signal, {.Start = 0.14 * i,
                         .Length = 0.12,
                         .Frequency = G4,
                         .Amplitude = 0.5,
                         .Attack = 0.012,
                         .Release = 0.04,
                         .Partials = Brass});
    }
    const double pitches[] = {C5, E5, G5};
    const double amplitudes[] = {0.5, 0.3, 0.25};
    for (int i = 0; i < 3; ++i) {
        AddNote(signal, {.Start = 0.42,
                         .Length = 1.2,
                         .Frequency = pitches[i],
                         .Amplitude = amplitudes[i],
                         .Attack = 0.02,
                         .Decay = 2.5,
                         .Release = 0.35,
                         .VibratoDepth = 0.004,
                         .Partials = Brass});
    }
    FadeEdges(signal, 0.003, 0.1);
    return signal;
}

// Four keys a second and more: a small crowd clapping, each at its own pace and pitch.
TSignal Applause() {
    TRandom random(0xA9914C5E);
    const double length = 2.7;
    TSignal signal = Silence(length);
    for (int clapper = 0; clapper < 16; ++clapper) {
        const double period = random.Between(0.2, 0.3);
        const double centre = random.Between(700, 2300);
        const double loudness = random.Between(0.4, 1.0);
        for (double t = random.Between(0, period); t < length - 0.05; t += period) {
            AddNoiseBurst(signal,
                          {.Start = t + random.Between(-0.012, 0.012),
                           .Length = 0.045,
                           .Amplitude = loudness * random.Between(0.7, 1.0),
                           .Centre = centre,
                           .Q = random.Between(0.9, 1.6),
                           .Decay = random.Between(0.006, 0.012)},
                          random);
        }
    }
    FadeEdges(signal, 0.25, 0.9);
    return signal;
}

struct TCueSound {
    TSoundCue Cue;
    TSignal (*Make)();
    double Peak; // fraction of full scale
};

// In the order of the cue list, one for each cue.
constexpr TCueSound CueSounds[] = {
    {scType, TypewriterStrike, 0.5}, {scHand, KeepCalm, 0.4},
    {scRedLert, KeepGoing, 0.45},    {scAlert, Good, 0.45},
    {scCongrats, Fanfare, 0.45},     {scApplause, Applause, 0.45},
};

constexpr bool OneSoundPerCueInOrder() {
    if (std::size(CueSounds) != CueFileNames.size()) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(CueSounds); ++i) {
        if (static_cast<std::size_t>(CueSounds[i].Cue) != i) {
            return false;
        }
    }
    return true;
}
static_assert(OneSoundPerCueInOrder(), "every cue of the cue list needs its sound here");

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const TCueSound& cue : CueSounds) {
            const std::string_view name = CueFileNames[static_cast<std::size_t>(cue.Cue)];
            WriteMonoWave(folder / name, CueSampleRate, ToPcm(cue.Make(), cue.Peak));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
