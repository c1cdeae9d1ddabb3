#pragma once
// The rating prompt: asks the user now and then to rate the app in its store. It configures the
// run's rating SDK (RatingSdk) with its texts and thresholds and offers the app a few plain
// operations. Launches, events, days and the user's answers are kept by the SDK. Where the SDK is
// unsupported, construction stops after its log line and every operation is a safe no-op whose
// conditions test answers false.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/rating/RatingSdk.h"

namespace nimbleton {

class RateBoxExample {
public:
    explicit RateBoxExample(std::string appId = "", std::string titleLabel = "RATE US",
                            std::string messageCustom = "Rate and/or Comment this game if you like it!",
                            std::string labelRateNow = "Rate Now", std::string askMeLater = "Not Now",
                            std::string neverAskAgain = "Don't ask again", int numberBeforeRating = 2,
                            int numberTimeAfterTriggerEvent = 1, int numberDayBeforeRating = -1,
                            int numberDayBeforeRatingAskAgain = 1);
    ~RateBoxExample();
    RateBoxExample(const RateBoxExample&) = delete;
    RateBoxExample& operator=(const RateBoxExample&) = delete;

    // The prompt once its construction finished on a supported device; nullptr before that.
    static engine::RunValue<RateBoxExample*> ins;

    // An app's game-title dictionary: the text for a key, or nothing. This app has none.
    using GameTitleTexts = std::function<std::optional<std::string>(const std::string& key)>;
    static engine::RunValue<GameTitleTexts> gameTitleTexts;
    static constexpr const char* IDS_TR_RATE_US = "IDS_TR_RATE_US";
    static constexpr const char* IDS_TR_RATE_AND_COMMENT = "IDS_TR_RATE_AND_COMMENT";
    static constexpr const char* IDS_TR_RATE_NOW = "IDS_TR_RATE_NOW";
    static constexpr const char* IDS_TR_NOT_NOW = "IDS_TR_NOT_NOW";
    static constexpr const char* IDS_TR_DO_NOT_ASK_AGAIN = "IDS_TR_DO_NOT_ASK_AGAIN";

    void setAutoPrompt(bool useAutoPrompt = true);
    bool areRatingConditionsMet() const;
    void enableInlineStoreView() {}
    void incrementEventCounter();
    void showRatingDialog();
    void ratingToStore();
    bool didRateCurrentVersion() const { return false; }
    void resetRateBox();

    std::string Title, Message, LabelRate, AskMeLater, NeverAskAgain;
    const std::string& appId() const { return appId_; }
    bool supported() const { return supported_; }

private:
    std::string appId_;
    bool supported_ = false;
    std::shared_ptr<RatingSdk> sdk_;
    engine::Subscription reports_;
    engine::Subscription foreground_;
};

}  // namespace nimbleton
