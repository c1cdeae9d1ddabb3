/*
 * Sets up the rating SDK for one app and passes the game's rating requests on to it. The
 * constructor chooses the texts, then the application id's platform, then the prompt thresholds,
 * and last publishes the box as ins. The methods that use the SDK check supported_ first, since
 * sdk_ may be null.
 */
#include "game/rating/RateBoxExample.h"

#include <cctype>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace nimbleton {

engine::RunValue<RateBoxExample*> RateBoxExample::ins{nullptr};
engine::RunValue<RateBoxExample::GameTitleTexts> RateBoxExample::gameTitleTexts{};

namespace {

void rateLog(const std::string& s) { engine::log("[RateBox] " + s); }

// The dictionary's text for the key, else the argument; then a capital first letter.
std::string chooseText(const RateBoxExample::GameTitleTexts& dict, const char* key, std::string argument) {
    std::string text = argument;
    // An empty dictionary text counts as missing, so the argument stands. Only the first byte is
    // raised: "rate us" becomes "Rate us". The cast is needed because toupper is undefined for
    // negative char values.
    if (auto t = dict(key); t && !t->empty()) text = *t;
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

RateBoxExample::RateBoxExample(std::string appId, std::string titleLabel, std::string messageCustom,
                               std::string labelRateNow, std::string askMeLater, std::string neverAskAgain,
                               int numberBeforeRating, int numberTimeAfterTriggerEvent,
                               int numberDayBeforeRating, int numberDayBeforeRatingAskAgain)
    : Title(std::move(titleLabel)),
      Message(std::move(messageCustom)),
      LabelRate(std::move(labelRateNow)),
      AskMeLater(std::move(askMeLater)),
      NeverAskAgain(std::move(neverAskAgain)),
      appId_(std::move(appId)),
      sdk_(RatingSdk::current()) {
    if (!sdk_ || !sdk_->isSupported()) {
        rateLog("RateBox is not supported on this platform (not android or ios!)");
        // Leaves before ins is set, so a box without a usable SDK is not published.
        return;
    }
    supported_ = true;
    // With no dictionary installed the texts stay exactly as passed, without the capital letter.
    if (const GameTitleTexts& dict = gameTitleTexts; dict) {
        Title = chooseText(dict, IDS_TR_RATE_US, Title);
        Message = chooseText(dict, IDS_TR_RATE_AND_COMMENT, Message);
        LabelRate = chooseText(dict, IDS_TR_RATE_NOW, LabelRate);
        AskMeLater = chooseText(dict, IDS_TR_NOT_NOW, AskMeLater);
        NeverAskAgain = chooseText(dict, IDS_TR_DO_NOT_ASK_AGAIN, NeverAskAgain);
    }
    // A store that is not identified is handled like the App Store; the remaining ones get the
    // Android setting.
    switch (sdk_->installerStore()) {
        case RatingSdk::Store::AppStore:
        case RatingSdk::Store::NotIdentified:
            sdk_->setApplicationId(appId_, RatingSdk::Implementation::Ios);
            break;
        default:
            sdk_->setApplicationId(appId_, RatingSdk::Implementation::Android);
            break;
    }
    sdk_->setAutoPrompt(false);
    sdk_->applicationId();
    // These setters do not follow the parameter order: the second number counts events, the third
    // and fourth count days.
    sdk_->setLaunchesUntilPrompt(numberBeforeRating);
    // -1 goes to the SDK unchanged: it means no wait for days there.
    sdk_->setDaysUntilPrompt(numberDayBeforeRating);
    sdk_->setDaysBeforeReminding(numberDayBeforeRatingAskAgain);
    sdk_->setSignificantEventsUntilPrompt(numberTimeAfterTriggerEvent);
    sdk_->setMessage(Message);
    sdk_->setTitle(Title);
    sdk_->setRateLabel(LabelRate);
    sdk_->setLaterLabel(AskMeLater);
    sdk_->setNeverLabel(NeverAskAgain);
    if (auto* app = engine::App::current())
        foreground_ =
            app->listen(engine::Event::ACTIVATE, [this](engine::Event&) { sdk_->applicationLaunched(); });
    reports_ =
        sdk_->subscribe({[] { rateLog("User did rate!"); }, [] { rateLog("user declined to rate."); },
                         [] { rateLog("user will never rate!"); }, [] { rateLog("Prompt is showing"); }});
    ins = this;
}

RateBoxExample::~RateBoxExample() {
    // A newer box may have taken over ins, and then it stays in place.
    if (ins == this) ins = nullptr;
}

void RateBoxExample::setAutoPrompt(bool useAutoPrompt) {
    if (supported_) sdk_->setAutoPrompt(useAutoPrompt);
}

bool RateBoxExample::areRatingConditionsMet() const { return supported_ && sdk_->areConditionsMet(); }

void RateBoxExample::incrementEventCounter() {
    if (!supported_) return;
    sdk_->significantEvent();
    rateLog("incremented event count.");
}

void RateBoxExample::showRatingDialog() {
    if (!supported_) return;
    rateLog("Showing dialog...");
    // Shown on request, without asking areRatingConditionsMet(); the in-app review is preferred
    // where it is supported.
    if (sdk_->isInAppReviewSupported())
        sdk_->requestInAppReview();
    else
        sdk_->showRateDialog();
}

// The callback captures the SDK handle and not this, so it does not need the box if it runs later.
void RateBoxExample::ratingToStore() {
    // The store page leaves the app: it opens once the run's link-out check lets it.
    if (supported_) engine::run().linkOut([sdk = sdk_] { sdk->openStorePage(); });
}

void RateBoxExample::resetRateBox() {
    if (!supported_) return;
    sdk_->reset();
    rateLog("Reset.");
}

}  // namespace nimbleton
