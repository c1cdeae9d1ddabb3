#pragma once
// A rating SDK that a person can watch and a test can steer. Like a real one it keeps its counters
// (launches, significant events, the install day, the user's answer and when to remind) in the local
// key-value store, so they carry over from run to run; it counts a launch when the app starts it and
// at each notice. Its own rate dialog is drawn in the game's style with the prompt's texts and three
// buttons; "rate" opens the store's page through the engine's browser once the run's link-out check
// lets it (the answer and its report wait for the check too; a failed check leaves all as it was).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "game/rating/RatingSdk.h"

namespace nimbleton {

class SimulatedRatingSdk final : public RatingSdk {
public:
    // The record of the key-value store that holds the counters.
    static constexpr const char* RECORD = "ratingSdkSim";

    struct Config {
        bool supported = true;
        Store store = Store::GooglePlay;
        bool inAppReview = false;
        // The day number of "today" (default: days since 1970 by the system clock).
        std::function<int()> today;
    };

    SimulatedRatingSdk();
    explicit SimulatedRatingSdk(Config c);
    ~SimulatedRatingSdk() override;

    bool isSupported() const override { return config_.supported; }
    Store installerStore() const override { return config_.store; }
    void setApplicationId(const std::string& appId, Implementation impl) override;
    std::string applicationId() const override;
    void setAutoPrompt(bool on) override { autoPrompt_ = on; }
    void setLaunchesUntilPrompt(int n) override { launchesUntil_ = n; }
    void setDaysUntilPrompt(int days) override { daysUntil_ = days; }
    void setDaysBeforeReminding(int days) override { daysRemind_ = days; }
    void setSignificantEventsUntilPrompt(int n) override { eventsUntil_ = n; }
    void setMessage(const std::string& text) override { message_ = text; }
    void setTitle(const std::string& text) override { title_ = text; }
    void setRateLabel(const std::string& text) override { rateLabel_ = text; }
    void setLaterLabel(const std::string& text) override { laterLabel_ = text; }
    void setNeverLabel(const std::string& text) override { neverLabel_ = text; }
    void applicationLaunched() override;
    void significantEvent() override;
    bool areConditionsMet() override;
    bool isInAppReviewSupported() const override { return config_.inAppReview; }
    void requestInAppReview() override;
    void showRateDialog() override;
    void openStorePage() override;
    void reset() override;

    // What it counted, as stored.
    int launches() const { return launches_; }
    int events() const { return events_; }
    int installDay() const { return installDay_; }
    // "", "later", "never" or "rated".
    const std::string& answer() const { return answer_; }
    bool autoPrompt() const { return autoPrompt_; }
    int inAppReviews = 0;
    // The store address of the last page opened (empty when the browser refused it).
    std::string lastStoreUrl;

    // The rate dialog on view, and its buttons as the user would press them.
    std::shared_ptr<engine::DisplayObjectContainer> dialog() const { return dialog_; }
    bool press(const std::string& button);  // "rateBt", "laterBt", "neverBt"

private:
    Config config_;
    std::string appId_;
    Implementation impl_ = Implementation::Android;
    bool started_ = false, autoPrompt_ = false;
    int launchesUntil_ = 0, daysUntil_ = -1, daysRemind_ = 1, eventsUntil_ = 0;
    std::string message_, title_, rateLabel_, laterLabel_, neverLabel_;
    int launches_ = 0, events_ = 0, installDay_ = 0, remindFrom_ = 0;
    std::string answer_;
    std::shared_ptr<engine::DisplayObjectContainer> dialog_;
    engine::Subscriptions dialogPresses_;
    // Tells a store page that waits for the grown-ups' check whether this SDK is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int today() const;
    void loadCounters();
    void saveCounters();
    void closeDialog();
};

}  // namespace nimbleton
