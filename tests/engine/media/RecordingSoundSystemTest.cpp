/*
 * Checks the sound system that plays nothing aloud and keeps a record of its plays, on a clock
 * that moves when a test calls update(). play() stamps a start from that clock and returns a
 * channel; a later update() that reaches the end marks the play complete and calls the channel's
 * onComplete. stop() ends a play without that call. The tests hold the channel and the record side
 * by side, since both describe the same play, and most use two made-up sounds whose fixed lengths
 * make the end times exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/media/RecordingSoundSystem.h"

namespace engine {
namespace {

class RecordingSoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        sounds = std::make_shared<RecordingSoundSystem>();
        sounds->addVirtualSound("Beep", 250.0);
        sounds->addVirtualSound("Chime", 400.0);
    }
    // Shared ownership, because one test also hands the system to run() and then lets both owners
    // go.
    std::shared_ptr<RecordingSoundSystem> sounds;
};

TEST_F(RecordingSoundSystemTest, LoopCountIsTheTotalNumberOfRuns) {
    struct Case {
        int loops;
        int plays;
    };
    // The count is total runs, not extra repeats, so 0, 1 and -5 each give one run. With 3 loops a
    // Beep started at t ends at t + 750.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {-5, 1}, {1000, 1000}};
    int64_t t = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE("loops " + std::to_string(c.loops));
        // Moves the clock first, because play() takes its start time from the last update.
        sounds->update(t);
        int completions = 0;
        auto channel = sounds->play("Beep", c.loops);
        ASSERT_NE(channel, nullptr);
        channel->onComplete = [&] { ++completions; };
        EXPECT_EQ(channel->plays(), c.plays);
        int64_t end = t + 250LL * c.plays;

        // One millisecond before the end nothing may have completed; the end itself already counts
        // as finished.
        sounds->update(end - 1);
        EXPECT_TRUE(channel->playing());
        EXPECT_EQ(completions, 0);

        sounds->update(end);
        EXPECT_FALSE(channel->playing());
        EXPECT_EQ(completions, 1);
        sounds->update(end + 10000);
        EXPECT_EQ(completions, 1);

        auto record = sounds->lastPlay("Beep");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->loops, c.loops);
        EXPECT_EQ(record->plays, c.plays);
        EXPECT_EQ(record->startMs, t);
        EXPECT_EQ(record->completeMs, end);
        EXPECT_FALSE(record->stopMs);
        // The clock was last moved to end + 10000, so the next case starts later than that and
        // time never runs backwards.
        t = end + 20000;
    }
}

TEST_F(RecordingSoundSystemTest, CompletionIsDeliveredOnlyByUpdate) {
    int completions = 0;
    auto channel = sounds->play("Beep");
    channel->onComplete = [&] { ++completions; };
    // Long past its end in wall time, but the system's clock has not moved.
    EXPECT_TRUE(channel->playing());
    EXPECT_EQ(completions, 0);
    sounds->update(5000);
    EXPECT_EQ(completions, 1);
    // The record holds the moment the sound ended, 0 + 250, not the 5000 at which update() noticed
    // it.
    EXPECT_EQ(sounds->lastPlay("Beep")->completeMs, 250);
}

TEST_F(RecordingSoundSystemTest, StopEndsAtOnceWithoutCompletion) {
    sounds->update(100);
    int completions = 0;
    auto channel = sounds->play("Chime", 3);
    channel->onComplete = [&] { ++completions; };
    sounds->update(150);
    channel->stop();
    // A second stop must change nothing: one record remains, with its stop time at 150.
    channel->stop();
    EXPECT_FALSE(channel->playing());
    EXPECT_FALSE(sounds->isPlaying("Chime"));
    sounds->update(10000);
    EXPECT_EQ(completions, 0);
    auto record = sounds->lastPlay("Chime");
    EXPECT_EQ(record->startMs, 100);
    EXPECT_EQ(record->stopMs, 150);
    EXPECT_FALSE(record->completeMs);
    EXPECT_EQ(sounds->plays().size(), 1u);
}

TEST_F(RecordingSoundSystemTest, StopAllStopsEveryChannel) {
    auto a = sounds->play("Beep");
    auto b = sounds->play("Chime");
    sounds->update(10);
    sounds->stopAll();
    EXPECT_FALSE(a->playing());
    EXPECT_FALSE(b->playing());
    EXPECT_EQ(sounds->playingCount(), 0u);
    EXPECT_TRUE(sounds->playingNames().empty());
    for (const auto& p : sounds->plays()) EXPECT_EQ(p.stopMs, 10);
}

TEST_F(RecordingSoundSystemTest, UnknownOrInvalidNamesGiveNoChannelAndALogLine) {
    struct Case {
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"NoSuchSound", "[Sound] unknown sound \"NoSuchSound\""},
        {"../sounds/BGM", "[Sound] invalid sound name"},
        {"BGM.wav", "[Sound] invalid sound name"},
        {"", "[Sound] invalid sound name"},
        {"Bad\nName", "Bad\\x0aName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row, so a line logged for an earlier name cannot satisfy this
        // one.
        LogCapture logs;
        EXPECT_EQ(sounds->play(c.name), nullptr);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.text();
    }
    EXPECT_TRUE(sounds->plays().empty());
}

// The returned channel is thrown away at once, so the system itself has to keep the play alive
// until its end.
TEST_F(RecordingSoundSystemTest, ADroppedChannelPlaysOnAndCompletes) {
    sounds->play("Beep");
    EXPECT_TRUE(sounds->isPlaying("Beep"));
    sounds->update(250);
    EXPECT_FALSE(sounds->isPlaying("Beep"));
    EXPECT_EQ(sounds->lastPlay("Beep")->completeMs, 250);
}

TEST_F(RecordingSoundSystemTest, HandlersMayPlayAndStopWhileCompletionsAreDelivered) {
    std::vector<std::string> order;
    // Ends fall at 4000 for longOne, 400 for second and 250 for first, so the single update to
    // 1000 completes two of them, in an order unlike the order they were started in.
    auto longOne = sounds->play("Chime", 10);
    auto second = sounds->play("Chime");
    auto first = sounds->play("Beep");
    std::shared_ptr<SoundChannel> started;
    first->onComplete = [&] {
        order.push_back("Beep");
        longOne->stop();
        // Started during delivery, this Beep counts from the update's time, 1000, not from 250
        // when the first one ended. It would end at 1250, so the same update must leave it
        // playing.
        started = sounds->play("Beep");
    };
    second->onComplete = [&] {
        order.push_back("Chime");
        second->onComplete = nullptr;  // a handler may drop itself
    };
    sounds->update(1000);
    EXPECT_EQ(order, (std::vector<std::string>{"Beep", "Chime"}));  // in the order they ended
    EXPECT_FALSE(longOne->playing());
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->playing());
    EXPECT_EQ(sounds->lastPlay("Beep")->startMs, 1000);
    EXPECT_EQ(sounds->playingNames(), (std::vector<std::string>{"Beep"}));
}

// The Beep ends at 250, so update(300) runs the handler. The Chime would last until 400, so it
// stops playing because its system went away, not because it completed. Its channel outlives the
// system and must still accept calls.
TEST_F(RecordingSoundSystemTest, ReplacingTheSystemInAHandlerIsSafe) {
    run().installSounds(sounds);
    auto other = sounds->play("Chime");
    auto channel = run().sounds().play("Beep");
    channel->onComplete = [&] {
        sounds.reset();
        run().installSounds(nullptr);  // the last owner of the old system lets go mid-update
    };
    run().sounds().update(300);
    EXPECT_FALSE(other->playing());  // its system is gone
    other->stop();
    other->setVolume(0.5);
    run().installSounds(nullptr);
}

TEST_F(RecordingSoundSystemTest, VolumeIsClampedAndRecorded) {
    auto channel = sounds->play("Beep");
    channel->setVolume(1.7);
    EXPECT_DOUBLE_EQ(channel->volume(), 1.0);
    channel->setVolume(0.25);
    // Read back through the record, which follows volume changes made after the play began.
    EXPECT_DOUBLE_EQ(sounds->lastPlay("Beep")->volume, 0.25);
    channel->setVolume(-1.0);
    EXPECT_DOUBLE_EQ(sounds->lastPlay("Beep")->volume, 0.0);
}

TEST_F(RecordingSoundSystemTest, QueriesFollowTheRecord) {
    auto a = sounds->play("Beep");
    sounds->update(100);
    auto b = sounds->play("Beep", 4);
    sounds->play("Chime");
    EXPECT_EQ(sounds->playCount("Beep"), 2u);
    EXPECT_EQ(sounds->lastPlay("Beep")->channelId, b->id());
    EXPECT_FALSE(sounds->lastPlay("Nothing"));
    sounds->update(300);  // a (ends 250) is done; b and the chime play on
    // Clearing drops finished plays but keeps those still sounding: of three records, the one for
    // a goes, and b and the Chime stay.
    sounds->clearRecord();
    ASSERT_EQ(sounds->plays().size(), 2u);
    EXPECT_EQ(sounds->playingNames(), (std::vector<std::string>{"Beep", "Chime"}));
    b->stop();
    // The kept record is still tied to its channel, so a stop after the clearing is written into
    // it.
    EXPECT_EQ(sounds->lastPlay("Beep")->stopMs, 300);
}

TEST_F(RecordingSoundSystemTest, GeneratedSoundsRunForTheirRealLength) {
    auto click = sounds->soundDurationMs("ClickSound");
    auto music = sounds->soundDurationMs("BGM");
    ASSERT_TRUE(click && music);
    EXPECT_GT(*click, 20.0);
    EXPECT_LT(*click, 1000.0);
    auto channel = sounds->play("ClickSound", 2);
    ASSERT_NE(channel, nullptr);
    // The length may be fractional and the cast cuts it down, so one millisecond either way
    // brackets the end. Two runs of 120.3 ms end at 240.6, and the checks fall at 239 and 241.
    sounds->update(static_cast<int64_t>(2 * *click) - 1);
    EXPECT_TRUE(channel->playing());
    sounds->update(static_cast<int64_t>(2 * *click) + 1);
    EXPECT_FALSE(channel->playing());

    sounds->play("BGM", 1000);
    sounds->update(600000);  // ten minutes of music
    EXPECT_TRUE(sounds->isPlaying("BGM"));
}

}  // namespace
}  // namespace engine
