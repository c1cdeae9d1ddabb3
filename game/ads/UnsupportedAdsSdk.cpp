/*
 * Supplies ad objects that refuse everything: load() and show() return false, and the banner's
 * size stays 0. The create methods return a new one of these instead of a null pointer, so calling
 * code can use an ad without first asking whether ads are supported.
 */
#include "game/ads/UnsupportedAdsSdk.h"

namespace nimbleton {

namespace {
class NoInterstitial final : public InterstitialAd {
public:
    void setAdUnitId(const std::string&) override {}
    // Sends no failedToLoad report, so a caller has to act on the returned false and not wait for
    // an answer.
    bool load(const AdRequest&) override { return false; }
    bool isLoaded() const override { return false; }
    bool show() override { return false; }
};

class NoRewardedVideo final : public RewardedVideoAd {
public:
    bool load(const std::string&, const AdRequest&) override { return false; }
    bool isLoaded() const override { return false; }
    bool show() override { return false; }
};

class NoBanner final : public BannerView {
public:
    bool load(const AdRequest&) override { return false; }
    void setPlacement(Vertical) override {}
    bool show() override { return false; }
    bool hide() override { return false; }
    void destroy() override {}
    int widthPx() const override { return 0; }
    int heightPx() const override { return 0; }
};
}  // namespace

std::shared_ptr<InterstitialAd> UnsupportedAdsSdk::createInterstitial() {
    return std::make_shared<NoInterstitial>();
}
std::shared_ptr<RewardedVideoAd> UnsupportedAdsSdk::createRewardedVideo() {
    return std::make_shared<NoRewardedVideo>();
}
std::shared_ptr<BannerView> UnsupportedAdsSdk::createSmartBanner(const std::string&) {
    return std::make_shared<NoBanner>();
}

}  // namespace nimbleton
