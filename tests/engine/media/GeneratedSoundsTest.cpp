// The sounds that the build synthesizes: present, readable by SDL, of a sensible length and
// level, silent at both ends, and each its own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/media/SoundLibrary.h"
#include "engine/media/WavInfo.h"

namespace engine {
namespace {

struct Expected {
    const char* name;
    double minSeconds;
    double maxSeconds;
};

// Every sound the game plays, and the demo's click.
const Expected kSounds[] = {
    {"BGM", 20.0, 40.0},         {"ClickSound", 0.05, 0.5},  {"Game1Tool1Sound", 0.1, 0.8},
    {"WorkDoneSound", 0.3, 1.5}, {"GoodSound", 0.2, 1.0},    {"WarnSound", 0.2, 1.0},
    {"Game2Sound", 0.2, 1.2},    {"Sgame1Sound", 0.1, 0.8},  {"ErrorSound", 0.2, 1.0},
    {"DoorSound", 0.4, 1.6},     {"LevelUpSound", 0.8, 2.5}, {"FailSound", 0.8, 2.5},
    {"DemoClick", 0.05, 0.5},
};

// Samples of one channel as -1 … 1, decoded by SDL itself.
std::vector<std::vector<double>> decode(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return {};
    std::vector<std::vector<double>> channels(spec.channels);
    if (spec.format == AUDIO_S16LSB) {
        auto* s = reinterpret_cast<const int16_t*>(buf);
        std::size_t n = len / 2;
        for (std::size_t i = 0; i < n; ++i) channels[i % spec.channels].push_back(s[i] / 32768.0);
    }
    SDL_FreeWAV(buf);
    return channels;
}

double peakOf(const std::vector<std::vector<double>>& channels) {
    double p = 0.0;
    for (const auto& c : channels)
        for (double s : c) p = std::max(p, std::fabs(s));
    return p;
}

double dbfs(double x) { return 20.0 * std::log10(x); }

TEST(GeneratedSoundsTest, EverySoundIsAValidWaveOfTheExpectedLength) {
    SoundLibrary library;
    for (const auto& e : kSounds) {
        SCOPED_TRACE(e.name);
        auto path = library.pathOf(e.name);
        ASSERT_TRUE(path) << "missing " << library.folder() << "/" << e.name << ".wav";
        std::string error;
        auto info = readWavInfo(*path, error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->format, 1);
        EXPECT_EQ(info->bitsPerSample, 16);
        EXPECT_TRUE(info->sampleRate == 44100 || info->sampleRate == 22050);
        EXPECT_TRUE(info->channels == 1 || info->channels == 2);
        double seconds = info->durationMs() / 1000.0;
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
    }
}

TEST(GeneratedSoundsTest, EffectsAreNormalizedAndStartAndEndInSilence) {
    SoundLibrary library;
    for (const auto& e : kSounds) {
        if (std::string(e.name) == "BGM") continue;
        SCOPED_TRACE(e.name);
        auto channels = decode(*library.pathOf(e.name));
        ASSERT_FALSE(channels.empty()) << SDL_GetError();
        const auto& c = channels[0];
        ASSERT_GT(c.size(), 100u);
        double level = dbfs(peakOf(channels));
        EXPECT_GT(level, -11.0);
        EXPECT_LT(level, -5.0);
        // A sound that starts or stops on a non-zero sample clicks.
        EXPECT_LT(std::fabs(c.front()), 0.002);
        EXPECT_LT(std::fabs(c.back()), 0.002);
    }
}

TEST(GeneratedSoundsTest, MusicIsQuieterThanEffectsAndLoopsWithoutASeam) {
    SoundLibrary library;
    auto channels = decode(*library.pathOf("BGM"));
    ASSERT_FALSE(channels.empty()) << SDL_GetError();
    EXPECT_LT(dbfs(peakOf(channels)), -9.0);
    for (const auto& c : channels) {
        // The jump from the last sample back to the first is no bigger than the steps inside the
        // music (rendered on a circle, it is just the next step).
        double largestStep = 0.0;
        for (std::size_t i = 1; i < c.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(c[i] - c[i - 1]));
        EXPECT_LE(std::fabs(c.front() - c.back()), largestStep);
        // Sound goes on across the loop point: the music does not fade out and in.
        double edge = 0.0;
        for (std::size_t i = 0; i < 2205; ++i)
            edge = std::max({edge, std::fabs(c[i]), std::fabs(c[c.size() - 1 - i])});
        EXPECT_GT(edge, 0.01);
    }
}

TEST(GeneratedSoundsTest, NoTwoSoundsAreTheSame) {
    SoundLibrary library;
    std::set<std::vector<double>> seen;
    for (const auto& e : kSounds) {
        auto channels = decode(*library.pathOf(e.name));
        ASSERT_FALSE(channels.empty());
        std::vector<double> head(
            channels[0].begin(),
            channels[0].begin() + static_cast<long>(std::min<std::size_t>(4000, channels[0].size())));
        EXPECT_TRUE(seen.insert(head).second) << e.name << " duplicates another sound";
    }
}

}  // namespace
}  // namespace engine
