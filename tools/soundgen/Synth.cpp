/*
 * Mixes sounds sample by sample into an interleaved float buffer and writes the result as a WAV
 * file. The envelopes are pure functions of time, while the noise, filter and phase objects carry
 * state between samples, so each must be stepped in sample order. Contributions sum in the buffer
 * without clipping, which is why peak scaling belongs after mixing; the writer clamps whatever
 * still exceeds full scale.
 */
#include "Synth.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace soundgen {

Buffer::Buffer(int r, int ch, double secs, bool w) : rate(r), channels(ch), wrap(w) {
    // Rounds to the nearest whole frame: 30 s at 22050 Hz gives 661500 frames, or 1323000 stereo
    // samples.
    auto n = static_cast<std::size_t>(std::llround(secs * r));
    data.assign(n * static_cast<std::size_t>(ch), 0.0f);
}

void Buffer::add(long long i, int ch, double v) {
    auto n = static_cast<long long>(frames());
    if (n == 0) return;
    if (wrap) {
        i %= n;
        // C++ remainders keep the dividend's sign, so with n = 100 frame -1 stays -1 and needs
        // this step to become 99.
        if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
        return;
    }
    data[static_cast<std::size_t>(i) * channels + ch] += static_cast<float>(v);
}

void Buffer::addPanned(long long i, double v, double pan) {
    if (channels == 1) {
        add(i, 0, v);
        return;
    }
    // Maps pan -1…1 to an angle of 0…π/2; hard left gives gains of about 1.414 and 0.
    double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    // Equal power, scaled so a centred sound has the same level as in mono.
    add(i, 0, v * std::cos(angle) * std::sqrt(2.0));
    add(i, 1, v * std::sin(angle) * std::sqrt(2.0));
}

float Buffer::peak() const {
    float p = 0.0f;
    for (float s : data) p = std::max(p, std::fabs(s));
    return p;
}

void Buffer::scaleToPeak(double target) {
    float p = peak();
    // A silent or empty buffer stays as it is, avoiding a division by zero.
    if (p <= 0.0f) return;
    auto g = static_cast<float>(target / p);
    for (float& s : data) s *= g;
}

void Buffer::fadeEdges(double inSeconds, double outSeconds) {
    auto n = frames();
    // Each ramp is capped at the buffer length; where the two overlap, their gains multiply.
    auto in = std::min(n, static_cast<std::size_t>(inSeconds * rate));
    auto out = std::min(n, static_cast<std::size_t>(outSeconds * rate));
    for (std::size_t i = 0; i < in; ++i) {
        auto g = static_cast<float>(static_cast<double>(i) / static_cast<double>(in));
        for (int c = 0; c < channels; ++c) data[i * channels + c] *= g;
    }
    for (std::size_t i = 0; i < out; ++i) {
        auto g = static_cast<float>(static_cast<double>(i) / static_cast<double>(out));
        std::size_t f = n - 1 - i;
        for (int c = 0; c < channels; ++c) data[f * channels + c] *= g;
    }
}

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

namespace {
double riseCurve(double x) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(x, 0.0, 1.0)); }
}  // namespace

double Adsr::at(double t, double hold) const {
    if (t < 0.0) return 0.0;
    // Both branches equal 1 at u = attack, so the attack meets the decay without a jump.
    auto held = [this](double u) {
        if (u < attack) return riseCurve(u / attack);
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / decay);
    };
    if (t < hold) return held(t);
    double r = t - hold;
    if (r >= release) return 0.0;
    // Release starts from the level reached at hold, even mid-attack: with attack 0.5 and hold
    // 0.25 it falls from 0.5.
    return held(hold) * (1.0 - riseCurve(r / release));
}

double percEnv(double t, double attack, double tau, double length, double tail) {
    if (t < 0.0 || t >= length) return 0.0;
    double e = t < attack ? riseCurve(t / attack) : std::exp(-(t - attack) / tau);
    double fromEnd = length - t;
    // The tail multiplies the decay instead of replacing it, so the level stays continuous where
    // the tail begins.
    if (fromEnd < tail) e *= riseCurve(fromEnd / tail);
    return e;
}

double swell(double t, double length) {
    if (t < 0.0 || t >= length) return 0.0;
    double s = std::sin(kPi * t / length);
    return s * s;
}

double Noise::next() { return uniform() * 2.0 - 1.0; }

double Noise::uniform() {
    // xorshift32: tiny, fast and the same on every machine.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dividing by 2^32 keeps the result below 1; the constructor rules out a zero state, which the
    // shifts could never leave.
    return static_cast<double>(state_) / 4294967296.0;
}

double OnePole::process(double x, double cutoffHz, int rate) {
    // For a positive cutoff the coefficient lies between 0 and 1, so the state approaches x
    // without overshooting; 1500 Hz at 22050 Hz gives about 0.35.
    double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
    state += a * (x - state);
    return state;
}

Svf::Out Svf::process(double x, double cutoffHz, double q, int rate) {
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 0.45 of
    // it, 9922.5 Hz at 22050 Hz.
    double fc = std::clamp(cutoffHz, 10.0, rate * 0.45);
    double g = std::tan(kPi * fc / rate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = x - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // Both outputs must be computed from the old integrator states before these updates.
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k * v1 - v2};
}

double Phase::step(double hz, int rate) {
    double v = value;
    value += kTwoPi * hz / rate;
    // One subtraction is enough while hz does not exceed rate.
    if (value > kTwoPi) value -= kTwoPi;
    return v;
}

namespace {
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
// Shifting out the low byte first gives WAV's little-endian order on any host.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
}  // namespace

bool writeWav16(const Buffer& b, const std::string& path, std::string& error) {
    auto dataBytes = static_cast<uint32_t>(b.data.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size omits its own first 8 bytes: 44 + dataBytes - 8.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint16_t>(b.channels));
    put32(out, static_cast<uint32_t>(b.rate));
    put32(out, static_cast<uint32_t>(b.rate * b.channels * 2));
    put16(out, static_cast<uint16_t>(b.channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float s : b.data) {
        double v = std::clamp(static_cast<double>(s), -1.0, 1.0);
        // Scaling by 32767 keeps both extremes within int16_t, so -1 becomes -32767.
        auto q = static_cast<int16_t>(std::lround(v * 32767.0));
        put16(out, static_cast<uint16_t>(q));
    }
    std::string tmp = path + ".tmp";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot write " + tmp;
            return false;
        }
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!f) {
            error = "write failed for " + tmp;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + tmp + " to " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace soundgen
