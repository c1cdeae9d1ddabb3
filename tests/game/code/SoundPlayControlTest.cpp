// The three channels: which sound cuts which, the music that is started once, and the loop counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Run.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/media/SoundSystem.h"
#include "game/code/SoundPlayControl.h"

namespace nimbleton {
namespace {

// Each case plays a list of calls through SoundPlayControl against a fresh recording sound system,
// then compares what is still playing and how often the music was started. The calls name a
// channel: "bg" for music, "games" for effects, and other names share the warning channel. A
// separate test at the end checks the loop counts, which the table does not look at.
// SoundPlayControl is reached through static calls, so the recorder installed in engine::run() has
// to be in place before the first of them.
struct Call {
    bool play;  // false: stopSoundMethod
    std::string channel, sound;
    int count;
};

// The names in playingAfter are compared as a list, so their order counts as well as their
// presence.
struct Case {
    const char* what;
    std::vector<Call> calls;
    std::vector<std::string> playingAfter;  // in start order
    int bgmPlays;                           // how often "BGM" was started in all
};

// Shown in test names and failures by what the case is about, not as the bytes of the object.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SoundPlayControlTest : public ::testing::TestWithParam<Case> {
protected:
    // A new recorder for each case starts the play counts at zero. Some cases end with the music
    // running, and the next one must still be able to start it.
    void SetUp() override {
        sound = std::make_shared<engine::RecordingSoundSystem>();
        engine::run().installSounds(sound);
    }
    void TearDown() override {
        engine::run().installSounds(nullptr);
    }
    std::shared_ptr<engine::RecordingSoundSystem> sound;
};

TEST_P(SoundPlayControlTest, ChannelRules) {
    const Case& c = GetParam();
    for (auto& call : c.calls) {
        // For a stop only the channel is used; the sound and count of the row are ignored.
        if (call.play)
            SoundPlayControl::playSoundMethod(call.channel, call.sound, call.count);
        else
            SoundPlayControl::stopSoundMethod(call.channel);
    }
    EXPECT_EQ(sound->playingNames(), c.playingAfter) << c.what;
    // The list of playing names cannot tell a restart from music left alone, since both end with a
    // single "BGM"; the number of starts can.
    EXPECT_EQ(int(sound->playCount("BGM")), c.bgmPlays) << c.what;
}

const Call bg{true, "bg", "BGM", 0};
// In the second case WarnSound cuts WorkDoneSound and ClickSound cuts GoodSound, which leaves one
// sound per channel in the order they started. In the third, "alarm" is not a channel of its own,
// so FailSound cuts WarnSound.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundPlayControlTest,
    ::testing::Values(Case{"a second effect on games cuts the first",
                           {{true, "games", "DoorSound", 0}, {true, "games", "ErrorSound", 0}},
                           {"ErrorSound"},
                           0},
                      Case{"games and warn do not cut each other",
                           {{true, "warn", "WorkDoneSound", 0},
                            {true, "games", "GoodSound", 0},
                            {true, "warn", "WarnSound", 0},
                            {true, "games", "ClickSound", 0}},
                           {"WarnSound", "ClickSound"},
                           0},
                      Case{"every other name is the warning channel",
                           {{true, "warn", "WarnSound", 0}, {true, "alarm", "FailSound", 0}},
                           {"FailSound"},
                           0},
                      Case{"music asked for again is neither restarted nor doubled",
                           {bg, bg, {true, "bg", "BGM", 1000}},
                           {"BGM"},
                           1},
                      Case{"music stopped and asked for again starts from the beginning",
                           {bg, {false, "bg", "", 0}, bg},
                           {"BGM"},
                           2},
                      Case{"effects do not touch the music",
                           {bg, {true, "games", "DoorSound", 0}, {false, "games", "", 0}},
                           {"BGM"},
                           1},
                      Case{"stopping idle channels does nothing",
                           {{false, "bg", "", 0}, {false, "games", "", 0}, {false, "warn", "", 0}},
                           {},
                           0}),
    // Stable names: the cases' bytes would make a new name on every run.
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(SoundPlayControlLoops, MusicAlwaysLoopsAThousandTimesAndEffectsTakeTheirCount) {
    // This test has no fixture, so it installs the recorder itself and has to remove it at the
    // end.
    auto sound = std::make_shared<engine::RecordingSoundSystem>();
    engine::run().installSounds(sound);
    SoundPlayControl::playSoundMethod("bg", "BGM", 3);
    SoundPlayControl::playSoundMethod("games", "ClickSound", 2);
    SoundPlayControl::playSoundMethod("warn", "WarnSound");
    // The 3 asked for above is ignored for music, while the 2 given for ClickSound is passed on.
    EXPECT_EQ(sound->lastPlay("BGM")->loops, 1000);
    EXPECT_EQ(sound->lastPlay("ClickSound")->loops, 2);
    EXPECT_EQ(sound->lastPlay("WarnSound")->plays, 1);  // count 0 plays once
    EXPECT_TRUE(SoundPlayControl::backgroundFlag());
    SoundPlayControl::stopSoundMethod("bg");
    // The flag falls together with the music, so a later request for "bg" can start it again.
    EXPECT_FALSE(SoundPlayControl::backgroundFlag());
    EXPECT_FALSE(sound->isPlaying("BGM"));
    engine::run().installSounds(nullptr);
}

}  // namespace
}  // namespace nimbleton
