#include "game/rating/RateBoxExample.h"

#include "engine/core/Log.h"

namespace nimbleton {

RateBoxExample* RateBoxExample::ins = nullptr;

RateBoxExample::RateBoxExample(std::string appId, std::string titleLabel, std::string messageCustom,
                               std::string labelRateNow, std::string askMeLater, std::string neverAskAgain,
                               int, int, int, int)
    : Title(std::move(titleLabel)),
      Message(std::move(messageCustom)),
      LabelRate(std::move(labelRateNow)),
      AskMeLater(std::move(askMeLater)),
      NeverAskAgain(std::move(neverAskAgain)),
      appId_(std::move(appId)) {
    // No rating SDK is bound on any platform yet.
    engine::log("[RateBox] RateBox is not supported on this platform (not android or ios!)");
}

RateBoxExample::~RateBoxExample() {
    if (ins == this) ins = nullptr;
}

void RateBoxExample::setAutoPrompt(bool) {}

bool RateBoxExample::areRatingConditionsMet() const { return false; }

void RateBoxExample::incrementEventCounter() {
    if (!supported_) return;
    engine::log("[RateBox] incremented event count.");
}

void RateBoxExample::showRatingDialog() {
    if (!supported_) return;
    engine::log("[RateBox] Showing dialog...");
}

void RateBoxExample::ratingToStore() {}

void RateBoxExample::resetRateBox() {
    if (!supported_) return;
    engine::log("[RateBox] Reset.");
}

}  // namespace nimbleton
