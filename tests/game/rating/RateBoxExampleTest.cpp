// The rating prompt on the simulated rating SDK: what it hands the SDK, the counters that carry
// over from run to run, the rate dialog and its three answers, and the texts of a game-title
// dictionary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/TestBrowser.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextField.h"
#include "game/rating/RateBoxExample.h"
#include "game/rating/SimulatedRatingSdk.h"
#include "tests/game/code/NextStart.h"
#include "tests/game/code/ShellTestApp.h"

namespace nimbleton::testing {
namespace {

// The SDK object is replaced at every start while its counters stay in the key-value store, so a
// test can play several launches on one device. The fixture holds what outlives a start: the
// browser and the day.
class RateBoxExampleTest : public ShellTestApp {
protected:
    void SetUp() override {
        ShellTestApp::SetUp();
        // Without this, launches, events or an answer counted by an earlier test would change when
        // the dialog may appear.
        engine::run().store().remove(SimulatedRatingSdk::RECORD);
        browser = std::make_shared<engine::TestBrowser>();
        engine::run().installBrowser(browser);
        RateBoxExample::gameTitleTexts = RateBoxExample::GameTitleTexts{};
    }
    // The SDK, the browser and the texts are installed globally, so they are taken back before the
    // base class tears down and the next test begins.
    void TearDown() override {
        RatingSdk::install(nullptr);
        engine::run().installBrowser(nullptr);
        RateBoxExample::gameTitleTexts = RateBoxExample::GameTitleTexts{};
        ShellTestApp::TearDown();
    }
    // A start of the app on the same device: a run of its own with the game's library, a headless app
    // and the test's browser, and a new SDK object that finds the counters stored by earlier starts.
    struct Start : NextStart {
        explicit Start(RateBoxExampleTest& test,
                       SimulatedRatingSdk::Config c = SimulatedRatingSdk::Config{}) {
            // The clock refers to the fixture's day and reads it at the time of the call, so ++day
            // moves the time for an SDK that uses it. A config with its own clock keeps it.
            if (!c.today) c.today = [&test] { return test.day; };
            engine::run().installBrowser(test.browser);
            EXPECT_TRUE(loadGameAssets());
            app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
            sdk = std::make_shared<SimulatedRatingSdk>(c);
            RatingSdk::install(sdk);
        }
        // The order is the reverse of the constructor's: the SDK is uninstalled and released
        // before the app it was made under. In the tests a RateBoxExample is declared after its
        // Start and so is destroyed before this runs.
        ~Start() {
            RatingSdk::install(nullptr);
            sdk.reset();
            app.reset();
        }
        std::unique_ptr<engine::App> app;
        std::shared_ptr<SimulatedRatingSdk> sdk;
    };
    std::string label(const std::shared_ptr<SimulatedRatingSdk>& sdk, const std::string& path) {
        auto t = std::dynamic_pointer_cast<engine::TextField>(sdk->dialog()->findPath(path));
        return t ? t->text() : "<none>";
    }
    // One visit of the cover, as the cover does it: the test, then the count.
    bool coverVisit(RateBoxExample& rate) {
        // The count comes last, so a visit is judged by the events of the visits before it and not
        // by its own.
        bool shown = rate.areRatingConditionsMet() && !rate.didRateCurrentVersion();
        if (shown) rate.showRatingDialog();
        rate.incrementEventCounter();
        return shown;
    }
    // Only differences between days matter here; the starting number has no meaning of its own.
    int day = 20000;
    std::shared_ptr<engine::TestBrowser> browser;
};

TEST_F(RateBoxExampleTest, TheSecondRunsCoverShowsTheDialogAndTheCountersCarryOver) {
    {
        Start first(*this);
        auto& sdk = first.sdk;
        engine::LogCapture logs;
        RateBoxExample rate;
        EXPECT_EQ(RateBoxExample::ins, &rate);
        EXPECT_FALSE(sdk->autoPrompt());
        EXPECT_EQ(sdk->applicationId(), NIMBLETON_APP_ID);  // no store id on Android: the package name
        EXPECT_FALSE(coverVisit(rate));                     // one launch so far
        // The second visit finds an event already counted and is still refused, because the app
        // has been launched just once.
        EXPECT_FALSE(coverVisit(rate));
        EXPECT_TRUE(logs.contains("[RateBox] incremented event count."));
        EXPECT_EQ(sdk->launches(), 1);
        EXPECT_EQ(sdk->events(), 2);
    }
    Start second(*this);
    auto& sdk = second.sdk;
    RateBoxExample rate;
    // One launch was stored by the first start and this start adds its own, giving 2. The events
    // stay at the 2 of the earlier visits, because a launch does not count as one.
    EXPECT_EQ(sdk->launches(), 2);
    EXPECT_EQ(sdk->events(), 2);
    engine::LogCapture logs;
    EXPECT_TRUE(coverVisit(rate));
    EXPECT_TRUE(logs.contains("[RateBox] Showing dialog..."));
    EXPECT_TRUE(logs.contains("[RateBox] Prompt is showing"));
    // The visit's event is counted after the dialog was asked for.
    EXPECT_LT(logs.text().find("Showing dialog"), logs.text().find("incremented event count"));
    ASSERT_TRUE(sdk->dialog());
    EXPECT_TRUE(sdk->dialog()->parent());
    EXPECT_EQ(label(sdk, "panelMc.titleTxt"), "RATE US");
    EXPECT_EQ(label(sdk, "panelMc.messageTxt"), "Rate and/or Comment this game if you like it!");
    EXPECT_EQ(label(sdk, "panelMc.rateBt.labelTxt"), "Rate Now");
    EXPECT_EQ(label(sdk, "panelMc.laterBt.labelTxt"), "Not Now");
    EXPECT_EQ(label(sdk, "panelMc.neverBt.labelTxt"), "Don't ask again");
}

TEST_F(RateBoxExampleTest, TheThreeAnswers) {
    struct Case {
        const char* button;
        const char* log;
        const char* answer;
        bool againNextDay;
    };
    const Case cases[] = {
        {"rateBt", "[RateBox] User did rate!", "rated", false},
        {"laterBt", "[RateBox] user declined to rate.", "later", true},
        {"neverBt", "[RateBox] user will never rate!", "never", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // An answer of "rated" or "never" holds for later starts, so the record must go before the
        // next button is tried.
        engine::run().store().remove(SimulatedRatingSdk::RECORD);
        browser->clear();
        {
            Start start(*this);
            auto& sdk = start.sdk;
            // With the closing 1 and 0 the conditions hold on the first launch with no event
            // counted, which the default values in the test above do not allow.
            RateBoxExample rate("", "RATE US", "Rate and/or Comment this game if you like it!", "Rate Now",
                                "Not Now", "Don't ask again", 1, 0);
            ASSERT_TRUE(rate.areRatingConditionsMet());
            rate.showRatingDialog();
            // The capture starts after the dialog was shown, so the line it finds belongs to the
            // answer.
            engine::LogCapture logs;
            ASSERT_TRUE(sdk->press(c.button));
            EXPECT_TRUE(logs.contains(c.log));
            EXPECT_FALSE(sdk->dialog());
            EXPECT_EQ(sdk->answer(), c.answer);
            // Even the "rated" answer leaves this false. What keeps the dialog away afterwards is
            // areRatingConditionsMet, which turns false after each of the three answers.
            EXPECT_FALSE(rate.didRateCurrentVersion());
            EXPECT_FALSE(rate.areRatingConditionsMet());
        }
        // The next day, after a new launch and an event.
        ++day;
        // This start finds the stored answer. After "later" the next day is enough for a new
        // prompt, while "rated" and "never" still hold.
        Start next(*this);
        RateBoxExample again("", "RATE US", "Rate and/or Comment this game if you like it!", "Rate Now",
                             "Not Now", "Don't ask again", 1, 0);
        again.incrementEventCounter();
        EXPECT_EQ(again.areRatingConditionsMet(), c.againNextDay);
    }
}

TEST_F(RateBoxExampleTest, RateOpensTheStorePageThroughTheBrowser) {
    struct Case {
        RatingSdk::Store store;
        const char* appId;
        const char* url;
    };
    // Google Play needs no id from the game and uses the package name. A store that was not
    // identified is treated like the App Store when the same numeric id is given.
    const Case cases[] = {
        {RatingSdk::Store::GooglePlay, "", "market://details?id=" NIMBLETON_APP_ID},
        {RatingSdk::Store::AppStore, "123456789", "itms-apps://itunes.apple.com/app/id123456789"},
        {RatingSdk::Store::NotIdentified, "123456789", "itms-apps://itunes.apple.com/app/id123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        SimulatedRatingSdk::Config config;
        config.store = c.store;
        Start start(*this, config);
        RateBoxExample rate(c.appId);
        rate.ratingToStore();
        EXPECT_EQ(browser->lastUrl(), c.url);
    }
}

TEST_F(RateBoxExampleTest, InAppReviewWhereTheStoreHasOneAndResetStartsOver) {
    SimulatedRatingSdk::Config config;
    config.inAppReview = true;
    {
        Start start(*this, config);
        auto& sdk = start.sdk;
        RateBoxExample rate;
        rate.showRatingDialog();
        EXPECT_EQ(sdk->inAppReviews, 1);
        EXPECT_FALSE(sdk->dialog());
        // One event is counted so that the reset has something to clear besides the launch.
        rate.incrementEventCounter();
        engine::LogCapture logs;
        rate.resetRateBox();
        EXPECT_TRUE(logs.contains("[RateBox] Reset."));
        // The reset also drops the launch of the running start, so the count is 0 and not 1.
        EXPECT_EQ(sdk->launches(), 0);
        EXPECT_EQ(sdk->events(), 0);
    }
    // A bad record from an earlier run is read as nothing counted.
    engine::run().store().write(SimulatedRatingSdk::RECORD, {{"launches", "many"}, {"answer", 7}});
    Start fresh(*this);
    RateBoxExample again;
    // The text "many" is not a number and counts as 0, to which this start adds its own launch.
    // The numeric answer is likewise read as no answer.
    EXPECT_EQ(fresh.sdk->launches(), 1);
    EXPECT_EQ(fresh.sdk->answer(), "");
}

TEST_F(RateBoxExampleTest, GameTitleTextsFallBackToTheArgumentsWithACapital) {
    Start start(*this);
    // The dictionary is set before the object is made, because the constructor settles the texts.
    // The keys cover an empty entry, a usable one, a missing one and a default of "ok".
    RateBoxExample::gameTitleTexts =
        RateBoxExample::GameTitleTexts([](const std::string& key) -> std::optional<std::string> {
            if (key == "IDS_TR_RATE_US") return "";
            if (key == "IDS_TR_RATE_AND_COMMENT") return "tell us what you think";
            if (key == "IDS_TR_NOT_NOW") return std::nullopt;
            return "ok";
        });
    RateBoxExample rate("", "RATE US", "m", "rate now", "not now", "never");
    // An empty entry counts as missing, so the argument is used.
    EXPECT_EQ(rate.Title, "RATE US");
    EXPECT_EQ(rate.Message, "Tell us what you think");
    EXPECT_EQ(rate.LabelRate, "Ok");
    // The argument "not now" stands in for the missing entry and gets its capital just like a text
    // from the dictionary, as "ok" does in the two "Ok" labels.
    EXPECT_EQ(rate.AskMeLater, "Not now");
    EXPECT_EQ(rate.NeverAskAgain, "Ok");
}

TEST_F(RateBoxExampleTest, UnsupportedAnswersFalseAndNothingFails) {
    RatingSdk::install(std::make_shared<UnsupportedRatingSdk>());
    engine::LogCapture logs;
    RateBoxExample rate;
    EXPECT_TRUE(logs.contains("[RateBox] RateBox is not supported on this platform (not android or ios!)"));
    // On an unsupported platform the object does not register itself as ins, so code that goes
    // through ins must be ready for null.
    EXPECT_EQ(RateBoxExample::ins, nullptr);
    EXPECT_FALSE(rate.areRatingConditionsMet());
    // The calls from here on must do nothing and not throw. The empty list of opened addresses
    // shows that even ratingToStore stays without effect.
    rate.showRatingDialog();
    rate.incrementEventCounter();
    rate.ratingToStore();
    rate.resetRateBox();
    EXPECT_TRUE(browser->opened().empty());
}

}  // namespace
}  // namespace nimbleton::testing
