#pragma once
// The rating prompt: asks the user now and then to rate the app in its store, through the rating
// SDK. No rating SDK is bound yet, so the prompt reports the platform unsupported at construction
// and its operations are safe no-ops whose conditions test answers false.
#include <string>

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
    static RateBoxExample* ins;
    static void resetForNewRun() { ins = nullptr; }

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
};

}  // namespace nimbleton
