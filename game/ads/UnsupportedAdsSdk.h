#pragma once
// The desktop's ads SDK: the AdMob network does not exist here. Every kind reports itself
// unsupported, ad objects are never loaded, and every call is safe.
#include "game/ads/AdsSdk.h"

namespace nimbleton {

class UnsupportedAdsSdk final : public AdsSdk {
public:
    bool isSupported() const override { return false; }
    bool isInterstitialSupported() const override { return false; }
    bool isRewardedVideoSupported() const override { return false; }
    void initialise(const std::string&) override {}
    std::shared_ptr<InterstitialAd> createInterstitial() override;
    std::shared_ptr<RewardedVideoAd> createRewardedVideo() override;
    std::shared_ptr<BannerView> createSmartBanner(const std::string& unitId) override;
};

}  // namespace nimbleton
