// Short effects for small children: soft attacks, rounded tails, no harsh highs. Each recipe says
// what the sound is for, so a later change keeps its character.
#include <algorithm>
#include <cmath>

#include "Sounds.h"

namespace soundgen {
namespace {

constexpr int kFxRate = 44100;
const double kFxPeak = dbToGain(-6.0);

Buffer fxBuffer(double seconds) { return Buffer(kFxRate, 1, seconds); }

double timeOf(std::size_t i, int rate) { return static_cast<double>(i) / rate; }
long long frameAt(double seconds, int rate) { return std::llround(seconds * rate); }

// Two one-pole stages: a 12 dB per octave roll-off takes the edge off noise and transients.
void lowPass(Buffer& b, double cutoffHz) {
    for (int c = 0; c < b.channels; ++c) {
        OnePole first, second;
        for (std::size_t i = 0; i < b.frames(); ++i) {
            float& s = b.data[i * b.channels + c];
            s = static_cast<float>(second.process(first.process(s, cutoffHz, b.rate), cutoffHz, b.rate));
        }
    }
}

Buffer finish(Buffer b, double lowPassHz, double peak = kFxPeak) {
    lowPass(b, lowPassHz);
    b.fadeEdges(0.001, 0.006);
    b.scaleToPeak(peak);
    return b;
}

// A soft glockenspiel-like strike: a few harmonic partials, the higher ones dying faster.
void chime(Buffer& b, double start, double hz, double amp, double length) {
    struct Partial {
        double ratio, gain, tau;
    };
    const Partial partials[] = {{1.0, 1.0, 0.35}, {2.0, 0.30, 0.12}, {3.0, 0.10, 0.06}, {4.16, 0.05, 0.03}};
    long long s0 = frameAt(start, b.rate);
    auto n = static_cast<std::size_t>(length * b.rate);
    for (std::size_t i = 0; i < n; ++i) {
        double t = timeOf(i, b.rate);
        double v = 0.0;
        for (const auto& p : partials) {
            if (hz * p.ratio > b.rate * 0.4) continue;
            v += p.gain * percEnv(t, 0.002, p.tau, length, 0.05) * std::sin(kTwoPi * hz * p.ratio * t);
        }
        b.add(s0 + static_cast<long long>(i), 0, amp * v);
    }
}

// Noise through a band-pass whose centre follows `cutoff(t)`, shaped by `env(t)`.
template <typename Cutoff, typename Env>
void bandNoise(Buffer& b, double start, double length, double q, uint32_t seed, double amp, Cutoff cutoff,
               Env env) {
    Noise noise(seed);
    Svf f;
    long long s0 = frameAt(start, b.rate);
    auto n = static_cast<std::size_t>(length * b.rate);
    for (std::size_t i = 0; i < n; ++i) {
        double t = timeOf(i, b.rate);
        double y = f.process(noise.next(), cutoff(t), q, b.rate).band;
        b.add(s0 + static_cast<long long>(i), 0, amp * env(t) * y);
    }
}

// Game1 buttons and the spots of the touch task: a round little pop with a quick downward glide.
Buffer clickSound() {
    Buffer b = fxBuffer(0.12);
    Phase ph;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        double t = timeOf(i, b.rate);
        double f = 420.0 + 680.0 * std::exp(-t / 0.018);
        double p = ph.step(f, b.rate);
        double v = std::sin(p) * percEnv(t, 0.0015, 0.03, 0.12, 0.03) +
                   0.25 * std::sin(2.0 * p) * percEnv(t, 0.0015, 0.012, 0.12, 0.03);
        b.add(static_cast<long long>(i), 0, v);
    }
    return finish(std::move(b), 6000.0);
}

// Picking up an item of the carry task: a rising, bubbly "bloop".
Buffer game1Tool1Sound() {
    Buffer b = fxBuffer(0.24);
    Phase ph;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        double t = timeOf(i, b.rate);
        double x = std::clamp(t / 0.14, 0.0, 1.0);
        double glide = x * x * (3.0 - 2.0 * x);
        double f = 330.0 * std::pow(2.0, 1.3 * glide) * (1.0 + 0.015 * std::sin(kTwoPi * 28.0 * t));
        double p = ph.step(f, b.rate);
        double env = percEnv(t, 0.006, 0.07, 0.24, 0.05);
        double v = std::sin(p + 0.8 * env * std::sin(2.0 * p));
        b.add(static_cast<long long>(i), 0, env * v);
    }
    return finish(std::move(b), 5000.0);
}

// A task is complete: a bright three-note chime climbing to the octave.
Buffer workDoneSound() {
    Buffer b = fxBuffer(1.0);
    chime(b, 0.00, midiToHz(84), 0.8, 0.6);
    chime(b, 0.09, midiToHz(88), 0.75, 0.6);
    chime(b, 0.18, midiToHz(91), 0.75, 0.6);
    chime(b, 0.30, midiToHz(96), 0.9, 0.7);
    return finish(std::move(b), 7000.0);
}

// A target is hit: a quick upward run of tiny twinkles over a faint shimmer.
Buffer goodSound() {
    Buffer b = fxBuffer(0.55);
    const int notes[] = {88, 91, 93, 96, 98, 100};
    for (int k = 0; k < 6; ++k) {
        double start = 0.04 * k;
        double hz = midiToHz(notes[k]);
        long long s0 = frameAt(start, b.rate);
        auto n = static_cast<std::size_t>(0.3 * b.rate);
        for (std::size_t i = 0; i < n; ++i) {
            double t = timeOf(i, b.rate);
            double v =
                std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * 2.0 * hz * t) * std::exp(-t / 0.02);
            b.add(s0 + static_cast<long long>(i), 0,
                  (1.0 - 0.08 * k) * percEnv(t, 0.0015, 0.06, 0.3, 0.05) * v);
        }
    }
    bandNoise(
        b, 0.0, 0.45, 2.0, 11u, 0.5, [](double) { return 5000.0; }, [](double t) { return swell(t, 0.45); });
    return finish(std::move(b), 8000.0);
}

// The temperature is out of range: two gentle, equal beeps that ask for attention without alarm.
Buffer warnSound() {
    Buffer b = fxBuffer(0.5);
    Adsr env{0.012, 0.2, 0.8, 0.05};
    double hz = midiToHz(74);
    for (double start : {0.0, 0.22}) {
        long long s0 = frameAt(start, b.rate);
        double hold = 0.13;
        auto n = static_cast<std::size_t>(env.length(hold) * b.rate);
        for (std::size_t i = 0; i < n; ++i) {
            double t = timeOf(i, b.rate);
            double w = kTwoPi * hz * t;
            double v = std::sin(w) + std::sin(3.0 * w) / 9.0 + std::sin(5.0 * w) / 25.0;
            b.add(s0 + static_cast<long long>(i), 0, env.at(t, hold) * v);
        }
    }
    // Steady tones sound louder than strikes of the same peak: keep the warning level with the rest.
    return finish(std::move(b), 3000.0, dbToGain(-10.0));
}

// The cooling tool is placed: an icy breath falling in pitch, with two glassy sparkles.
Buffer game2Sound() {
    Buffer b = fxBuffer(0.7);
    bandNoise(
        b, 0.0, 0.5, 1.2, 23u, 1.0, [](double t) { return 3500.0 * std::pow(900.0 / 3500.0, t / 0.5); },
        [](double t) { return swell(t, 0.5); });
    chime(b, 0.12, midiToHz(95), 0.18, 0.45);
    chime(b, 0.20, midiToHz(100), 0.14, 0.45);
    return finish(std::move(b), 6000.0);
}

// The net swings: a short airy swish that rises and falls.
Buffer sgame1Sound() {
    Buffer b = fxBuffer(0.32);
    auto env = [](double t) {
        double e = t < 0.08 ? 0.5 - 0.5 * std::cos(kPi * t / 0.08) : std::exp(-(t - 0.08) / 0.07);
        double fromEnd = 0.32 - t;
        if (fromEnd < 0.05) e *= 0.5 - 0.5 * std::cos(kPi * fromEnd / 0.05);
        return e;
    };
    bandNoise(
        b, 0.0, 0.32, 1.5, 37u, 1.0, [](double t) { return 600.0 * std::pow(2.0, 2.2 * swell(t, 0.26)); },
        env);
    return finish(std::move(b), 4500.0);
}

// A wrong door: two soft wooden knocks stepping down, "uh-uh".
Buffer errorSound() {
    Buffer b = fxBuffer(0.5);
    const double starts[] = {0.0, 0.18};
    const double notes[] = {64, 60};
    for (int k = 0; k < 2; ++k) {
        double hz = midiToHz(notes[k]);
        long long s0 = frameAt(starts[k], b.rate);
        auto n = static_cast<std::size_t>(0.3 * b.rate);
        Phase ph;
        for (std::size_t i = 0; i < n; ++i) {
            double t = timeOf(i, b.rate);
            double f = hz * (1.0 + 0.03 * std::exp(-t / 0.03));
            double p = ph.step(f, b.rate);
            double v = std::sin(p + 2.0 * std::exp(-t / 0.03) * std::sin(2.01 * p));
            b.add(s0 + static_cast<long long>(i), 0, percEnv(t, 0.003, 0.09, 0.3, 0.05) * v);
        }
    }
    return finish(std::move(b), 2500.0);
}

// The right door opens: a wooden creak (stick-slip pulses ringing the resonances of the door)
// and a soft bump as it swings to a stop. Each slip is a rounded 0.7 ms pulse, not a single-sample
// impulse, so the creak has body without a hiss of clicks above it.
Buffer doorSound() {
    Buffer b = fxBuffer(1.05);
    const double creakLen = 0.78;
    std::vector<double> creak(static_cast<std::size_t>(creakLen * b.rate), 0.0);
    Noise jitter(5u);
    Svf r1, r2, r3;
    const int pulseLen = static_cast<int>(0.0007 * b.rate);
    double pulse = 0.0;
    int inPulse = pulseLen;  // samples into the current slip; pulseLen = none running
    double peak = 0.0;
    for (std::size_t i = 0; i < creak.size(); ++i) {
        double t = timeOf(i, b.rate);
        double rate = 35.0 + 45.0 * std::sin(kPi * t / creakLen);
        pulse += rate / b.rate * (1.0 + 0.35 * jitter.next());
        if (pulse >= 1.0) {
            pulse -= 1.0;
            inPulse = 0;
        }
        double x = 0.0;
        if (inPulse < pulseLen) {
            x = 0.5 - 0.5 * std::cos(kTwoPi * inPulse / pulseLen);
            ++inPulse;
        }
        double y = r1.process(x, 950.0 * (1.0 + 0.1 * std::sin(kTwoPi * 1.3 * t)), 10.0, b.rate).band +
                   0.6 * r2.process(x, 2100.0, 8.0, b.rate).band +
                   0.8 * r3.process(x, 420.0, 5.0, b.rate).band;
        double env = t < 0.08 ? 0.5 - 0.5 * std::cos(kPi * t / 0.08) : 1.0;
        double fromEnd = creakLen - t;
        if (fromEnd < 0.2) env *= 0.5 - 0.5 * std::cos(kPi * fromEnd / 0.2);
        creak[i] = env * y;
        peak = std::max(peak, std::fabs(creak[i]));
    }
    for (std::size_t i = 0; i < creak.size(); ++i) b.add(static_cast<long long>(i), 0, creak[i] / peak);

    long long s0 = frameAt(0.74, b.rate);
    auto n = static_cast<std::size_t>(0.28 * b.rate);
    Phase ph;
    Noise knock(9u);
    OnePole lp;
    for (std::size_t i = 0; i < n; ++i) {
        double t = timeOf(i, b.rate);
        double f = 70.0 + 25.0 * std::exp(-t / 0.04);
        double v = 0.6 * std::sin(ph.step(f, b.rate)) * percEnv(t, 0.004, 0.08, 0.28, 0.06) +
                   0.3 * lp.process(knock.next(), 400.0, b.rate) * percEnv(t, 0.002, 0.02, 0.28, 0.06);
        b.add(s0 + static_cast<long long>(i), 0, v);
    }
    return finish(std::move(b), 5000.0);
}

// A warm brass-like voice: the FM index follows the envelope, so a note brightens as it swells.
void brass(Buffer& b, double start, double hz, double hold, double amp, double vibrato) {
    Adsr env{0.03, 0.3, 0.55, 0.35};
    long long s0 = frameAt(start, b.rate);
    auto n = static_cast<std::size_t>(env.length(hold) * b.rate);
    Phase ph;
    for (std::size_t i = 0; i < n; ++i) {
        double t = timeOf(i, b.rate);
        double e = env.at(t, hold);
        double vib = vibrato * std::min(1.0, t / 0.3) * std::sin(kTwoPi * 5.0 * t);
        double p = ph.step(hz * std::pow(2.0, vib / 12.0), b.rate);
        b.add(s0 + static_cast<long long>(i), 0, amp * e * std::sin(p + 1.6 * e * std::sin(p)));
    }
}

// The win screen: a quick rising arpeggio landing on a held major chord, with sparkles on top.
Buffer levelUpSound() {
    Buffer b = fxBuffer(1.9);
    const int arp[] = {72, 76, 79};
    for (int k = 0; k < 3; ++k) brass(b, 0.11 * k, midiToHz(arp[k]), 0.09, 0.5, 0.0);
    for (int note : {72, 76, 79, 84}) brass(b, 0.36, midiToHz(note), 1.0, 0.32, 0.12);
    chime(b, 0.50, midiToHz(96), 0.22, 0.6);
    chime(b, 0.62, midiToHz(100), 0.2, 0.6);
    chime(b, 0.74, midiToHz(103), 0.18, 0.7);
    return finish(std::move(b), 6000.0);
}

// The fail screen: a gentle, slightly comic "wah-wah" walking down, never harsh or scary.
Buffer failSound() {
    Buffer b = fxBuffer(1.9);
    struct Note {
        double start, hold;
        int midi;
        double vibrato;
    };
    const Note notes[] = {
        {0.0, 0.28, 67, 0.0}, {0.36, 0.28, 66, 0.0}, {0.72, 0.28, 65, 0.0}, {1.08, 0.55, 64, 0.3}};
    Adsr env{0.03, 0.2, 0.7, 0.12};
    for (const auto& note : notes) {
        double hz = midiToHz(note.midi);
        long long s0 = frameAt(note.start, b.rate);
        auto n = static_cast<std::size_t>(env.length(note.hold) * b.rate);
        Phase ph;
        Svf wah;
        for (std::size_t i = 0; i < n; ++i) {
            double t = timeOf(i, b.rate);
            double e = env.at(t, note.hold);
            double bend = 0.3 * std::exp(-t / 0.05) +
                          note.vibrato * std::min(1.0, t / 0.3) * std::sin(kTwoPi * 5.5 * t);
            double p = ph.step(hz * std::pow(2.0, bend / 12.0), b.rate);
            double saw = 0.0;
            for (int k = 1; k <= 8; ++k) saw += std::sin(k * p) / k;
            double y = wah.process(saw, 400.0 + 1400.0 * e, 2.0, b.rate).low;
            b.add(s0 + static_cast<long long>(i), 0, e * y);
        }
    }
    return finish(std::move(b), 4000.0);
}

// The engine demo's button: a light tock with a small chime.
Buffer demoClick() {
    Buffer b = fxBuffer(0.2);
    Phase ph;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        double t = timeOf(i, b.rate);
        double f = 350.0 + 350.0 * std::exp(-t / 0.015);
        b.add(static_cast<long long>(i), 0,
              std::sin(ph.step(f, b.rate)) * percEnv(t, 0.0015, 0.015, 0.12, 0.03));
    }
    chime(b, 0.01, midiToHz(88), 0.5, 0.19);
    return finish(std::move(b), 7000.0);
}

}  // namespace

const std::vector<Recipe>& effectRecipes() {
    static const std::vector<Recipe> recipes = {
        {"ClickSound", clickSound},       {"Game1Tool1Sound", game1Tool1Sound},
        {"WorkDoneSound", workDoneSound}, {"GoodSound", goodSound},
        {"WarnSound", warnSound},         {"Game2Sound", game2Sound},
        {"Sgame1Sound", sgame1Sound},     {"ErrorSound", errorSound},
        {"DoorSound", doorSound},         {"LevelUpSound", levelUpSound},
        {"FailSound", failSound},         {"DemoClick", demoClick},
    };
    return recipes;
}

}  // namespace soundgen
