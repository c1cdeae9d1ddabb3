#pragma once
// Small synthesis kit for the build-time sound generator: a float sample buffer, envelopes,
// oscillators, filters and a 16-bit PCM WAV writer. Everything is deterministic so that two builds
// produce the same files.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Interleaved float samples. When `wrap` is set, writes past the end continue at the start: the
// music is rendered on a circle so that tails of the last notes ring into the first bar and the
// loop point is seamless.
struct Buffer {
    int rate = 44100;
    int channels = 1;
    bool wrap = false;
    std::vector<float> data;

    Buffer(int rate, int channels, double seconds, bool wrap = false);
    std::size_t frames() const { return data.size() / static_cast<std::size_t>(channels); }
    double seconds() const { return static_cast<double>(frames()) / rate; }
    // Adds v to channel ch of frame i; out-of-range frames are dropped (or wrapped).
    void add(long long i, int ch, double v);
    // Adds v to all channels with an equal-power pan (-1 left … +1 right).
    void addPanned(long long i, double v, double pan);
    float peak() const;
    void scaleToPeak(double target);
    // Short linear ramps at both ends (a safety net; the envelopes already start and end at 0).
    void fadeEdges(double inSeconds, double outSeconds);
};

double midiToHz(double note);
double dbToGain(double db);

// Attack-decay-sustain-release. Attack and release follow a raised-cosine curve so the amplitude
// and its slope both start at 0 (no click); decay is exponential toward the sustain level.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;  // time constant of the exponential decay
    double sustain = 0.0;
    double release = 0.05;
    // t since note start; hold = time the note is held before the release starts.
    double at(double t, double hold) const;
    double length(double hold) const { return hold + release; }
};

// Percussive envelope: smooth attack, then exponential decay with time constant tau, forced to
// reach 0 at `length` by a cosine tail over the last `tail` seconds.
double percEnv(double t, double attack, double tau, double length, double tail = 0.02);

// Bell curve rising and falling over [0, length]: sin^2 shaped swell.
double swell(double t, double length);

// Deterministic white noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    double next();
    double uniform();  // [0, 1)

private:
    uint32_t state_;
};

// One-pole low-pass; cutoff may change per sample.
class OnePole {
public:
    double process(double x, double cutoffHz, int rate);
    double state = 0.0;
};

// Topology-preserving state-variable filter (stable under fast cutoff sweeps).
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double cutoffHz, double q, int rate);

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// Oscillator with running phase, so pitch glides stay continuous.
class Phase {
public:
    // Advances by one sample at frequency hz and returns the phase in radians before the step.
    double step(double hz, int rate);
    double value = 0.0;
};

// Writes 16-bit PCM through a temporary file that is renamed at the end, so a killed build never
// leaves a half-written sound behind. Returns false and sets error on failure.
bool writeWav16(const Buffer& buffer, const std::string& path, std::string& error);

}  // namespace soundgen
