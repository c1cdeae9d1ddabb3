// The SDL_mixer backend on a real audio device (SDL's dummy driver where there is no sound card):
// completions travel from the audio thread to update(), and stopping really stops.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/media/MixerSoundSystem.h"

namespace engine {
namespace {

class MixerSoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mixer = MixerSoundSystem::open();
        if (!mixer) GTEST_SKIP() << "no audio device";
    }
    void TearDown() override { mixer.reset(); }

    // Real audio takes real time; the deadline is generous so a loaded machine does not fail it.
    bool waitUntil(const std::function<bool()>& done, Uint32 deadlineMs = 10000) {
        Uint32 start = SDL_GetTicks();
        while (!done()) {
            if (SDL_GetTicks() - start > deadlineMs) return false;
            SDL_Delay(5);
            mixer->update(SDL_GetTicks());
        }
        return true;
    }
    std::shared_ptr<MixerSoundSystem> mixer;
};

TEST_F(MixerSoundSystemTest, ASoundCompletesThroughUpdateAfterAllItsRuns) {
    int completions = 0;
    auto channel = mixer->play("ClickSound", 2);
    ASSERT_NE(channel, nullptr);
    channel->onComplete = [&] { ++completions; };
    Uint32 start = SDL_GetTicks();
    ASSERT_TRUE(waitUntil([&] { return completions > 0; }));
    EXPECT_FALSE(channel->playing());
    EXPECT_GE(SDL_GetTicks() - start, 150u);  // two runs of a 120 ms sound, not one
    mixer->update(SDL_GetTicks() + 1000);
    EXPECT_EQ(completions, 1);
}

TEST_F(MixerSoundSystemTest, StoppedSoundsNeverComplete) {
    int completions = 0;
    auto music = mixer->play("BGM", 1000);
    auto click = mixer->play("DemoClick");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(click, nullptr);
    music->onComplete = [&] { ++completions; };
    music->setVolume(0.3);
    music->stop();
    EXPECT_FALSE(music->playing());
    // A later sound reuses the channel the music had; its end must not be taken for the music's.
    auto again = mixer->play("ClickSound");
    ASSERT_TRUE(waitUntil([&] { return !click->playing() && !again->playing(); }));
    EXPECT_EQ(completions, 0);
}

TEST_F(MixerSoundSystemTest, UnknownSoundsAndASecondDeviceAreRefused) {
    LogCapture logs;
    EXPECT_EQ(mixer->play("NoSuchSound"), nullptr);
    EXPECT_TRUE(logs.contains("[Sound] unknown sound \"NoSuchSound\""));
    EXPECT_EQ(MixerSoundSystem::open(), nullptr);
    EXPECT_TRUE(logs.contains("[Sound] audio is already open"));
}

TEST_F(MixerSoundSystemTest, ClosesAndReopens) {
    auto channel = mixer->play("BGM", 1000);
    mixer.reset();
    EXPECT_FALSE(channel->playing());
    channel->stop();
    mixer = MixerSoundSystem::open();
    ASSERT_NE(mixer, nullptr);
    EXPECT_NE(mixer->play("ClickSound"), nullptr);
}

}  // namespace
}  // namespace engine
