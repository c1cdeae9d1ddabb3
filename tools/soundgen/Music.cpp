// The background music "BGM": twelve bars in C major at 96 beats a minute (exactly 30 seconds),
// a music-box melody over a plucked bass, a soft pad and a faint shaker. It is rendered on a
// circle: the tails of the last bar ring on into the first, and the filters run round twice, so
// the file's end flows into its start with no seam when the mixer loops it.
#include <cmath>

#include "Sounds.h"

namespace soundgen {
namespace {

constexpr int kRate = 22050;
constexpr double kBeat = 60.0 / 96.0;
constexpr int kBars = 12;
constexpr double kBar = 4.0 * kBeat;
const double kMusicPeak = dbToGain(-12.0);

struct Note {
    double beat;    // within the bar
    double length;  // in beats
    int midi;
};

// Melody per bar: A (1–4), A' (5–8), B (9–12); bar 12 leans on the leading tone back to bar 1.
const std::vector<std::vector<Note>> kMelody = {
    {{0, 1, 76}, {1, 0.5, 79}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 76}},
    {{0, 1.5, 84}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 76}},
    {{0, 1, 77}, {1, 0.5, 81}, {1.5, 0.5, 79}, {2, 1, 77}, {3, 1, 72}},
    {{0, 1, 74}, {1, 0.5, 76}, {1.5, 0.5, 77}, {2, 2, 79}},
    {{0, 1, 76}, {1, 0.5, 79}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 76}},
    {{0, 1, 84}, {1, 0.5, 86}, {1.5, 0.5, 84}, {2, 1, 81}, {3, 1, 79}},
    {{0, 1, 81}, {1, 0.5, 79}, {1.5, 0.5, 77}, {2, 1, 76}, {3, 1, 74}},
    {{0, 1, 79}, {1, 0.5, 77}, {1.5, 0.5, 76}, {2, 2, 74}},
    {{0, 1.5, 81}, {1.5, 0.5, 84}, {2, 1, 81}, {3, 1, 77}},
    {{0, 1.5, 79}, {1.5, 0.5, 83}, {2, 1, 86}, {3, 1, 83}},
    {{0, 1, 84}, {1, 0.5, 83}, {1.5, 0.5, 81}, {2, 1, 76}, {3, 1, 81}},
    {{0, 1, 79}, {1, 0.5, 77}, {1.5, 0.5, 76}, {2, 1, 74}, {3, 1, 71}},
};

// Chord per bar: root for the bass and a close voicing for the pad.
struct Chord {
    int root;
    int pad[3];
};
const Chord kC{48, {60, 64, 67}};
const Chord kAm{45, {60, 64, 69}};
const Chord kF{41, {60, 65, 69}};
const Chord kG{43, {59, 62, 67}};
const Chord kChords[kBars] = {kC, kAm, kF, kG, kC, kAm, kF, kG, kF, kG, kAm, kG};

long long frameAt(double seconds) { return std::llround(seconds * kRate); }

void musicBox(Buffer& b, double start, double hz, double length, double amp, double pan) {
    double ring = length + 0.6;
    long long s0 = frameAt(start);
    auto n = static_cast<std::size_t>(ring * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = percEnv(t, 0.004, 0.5, ring, 0.15);
        if (t > length) env *= std::exp(-(t - length) / 0.12);
        double w = kTwoPi * hz * t;
        double v = std::sin(w) + 0.1 * std::sin(2.0 * w) * std::exp(-t / 0.3) +
                   0.22 * std::sin(4.0 * w) * std::exp(-t / 0.08);
        b.addPanned(s0 + static_cast<long long>(i), amp * env * v, pan);
    }
}

void bass(Buffer& b, double start, double hz, double hold, double amp) {
    Adsr env{0.01, 0.4, 0.5, 0.2};
    long long s0 = frameAt(start);
    auto n = static_cast<std::size_t>(env.length(hold) * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double w = kTwoPi * hz * t;
        double v = std::sin(w) + 0.3 * std::sin(2.0 * w) + 0.1 * std::sin(3.0 * w);
        b.addPanned(s0 + static_cast<long long>(i), amp * env.at(t, hold) * v, 0.0);
    }
}

// Two slightly detuned voices, one per side, give the pad its width.
void pad(Buffer& b, double start, double hz, double hold, double amp) {
    Adsr env{0.5, 1.0, 0.8, 0.8};
    long long s0 = frameAt(start);
    auto n = static_cast<std::size_t>(env.length(hold) * kRate);
    const double detune[2] = {std::pow(2.0, -4.0 / 1200.0), std::pow(2.0, 4.0 / 1200.0)};
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double e = amp * env.at(t, hold);
        for (int c = 0; c < 2; ++c) {
            double w = kTwoPi * hz * detune[c] * t;
            double v = 0.0;
            for (int k = 1; k <= 5; ++k) v += std::sin(k * w) / k;
            b.add(s0 + static_cast<long long>(i), c, e * v);
        }
    }
}

void shaker(Buffer& b, double start, double amp, uint32_t seed) {
    Noise noise(seed);
    Svf hp;
    long long s0 = frameAt(start);
    auto n = static_cast<std::size_t>(0.09 * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double y = hp.process(noise.next(), 6000.0, 0.7, kRate).high;
        b.addPanned(s0 + static_cast<long long>(i), amp * percEnv(t, 0.002, 0.025, 0.09, 0.03) * y, 0.35);
    }
}

// Runs a one-pole low-pass round the circle twice: the first lap settles the filter's state to
// what the end of the loop leaves behind, the second writes the output.
void circularLowPass(Buffer& b, double cutoffHz) {
    std::size_t n = b.frames();
    for (int c = 0; c < b.channels; ++c) {
        OnePole lp;
        for (std::size_t i = 0; i < n; ++i) lp.process(b.data[i * b.channels + c], cutoffHz, b.rate);
        for (std::size_t i = 0; i < n; ++i) {
            float& s = b.data[i * b.channels + c];
            s = static_cast<float>(lp.process(s, cutoffHz, b.rate));
        }
    }
}

void mixInto(Buffer& into, const Buffer& from) {
    for (std::size_t i = 0; i < into.data.size(); ++i) into.data[i] += from.data[i];
}

}  // namespace

Buffer makeBgm() {
    const double length = kBars * kBar;
    Buffer mix(kRate, 2, length, true);
    Buffer pads(kRate, 2, length, true);
    uint32_t seed = 101u;
    for (int bar = 0; bar < kBars; ++bar) {
        double t0 = bar * kBar;
        for (const Note& note : kMelody[static_cast<std::size_t>(bar)])
            musicBox(mix, t0 + note.beat * kBeat, midiToHz(note.midi), note.length * kBeat * 0.9, 0.35,
                     -0.25);
        const Chord& chord = kChords[bar];
        bass(mix, t0, midiToHz(chord.root), 1.8 * kBeat, 0.5);
        bass(mix, t0 + 2.0 * kBeat, midiToHz(chord.root + 7), 1.8 * kBeat, 0.4);
        for (int note : chord.pad) pad(pads, t0, midiToHz(note), kBar - 0.2, 0.1);
        for (int beat = 0; beat < 4; ++beat) shaker(mix, t0 + (beat + 0.5) * kBeat, 0.05, seed++);
    }
    circularLowPass(pads, 1500.0);
    mixInto(mix, pads);
    circularLowPass(mix, 7000.0);
    mix.scaleToPeak(kMusicPeak);
    return mix;
}

}  // namespace soundgen
