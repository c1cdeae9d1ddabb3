// What reaches the ads network and when: nothing of any kind before the boot gate settles, and
// every request built from the gate's values of that moment, through a first start, later
// settlings through the consent button, and a device that limits ad tracking.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdSimulated.h"
#include "game/boot/BootUp.h"
#include "game/privacy/PrivacyPolicy.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

using nimbleton::PrivacyPolicy;
using nimbleton::ScriptValue;

class AdsConsentAuditTest : public ShellE2E {
protected:
    // A first start on a new device: the consent popups come and wait for an answer.
    void firstStart(std::shared_ptr<engine::AdvertisingIdService> adId = nullptr) {
        HarnessOptions o = options();
        o.consentStored = false;
        o.advertisingId = std::move(adId);
        start(std::move(o));
    }
    // The popups end with these values, as after a first start or after the consent button.
    void settle(int coppa, int coppaEU, const char* rating, int iba = 0) {
        auto& pp = PrivacyPolicy::INS();
        pp.setGlobalValue("int_agree", ScriptValue::ofInt(1));
        pp.setGlobalValue("int_iba", ScriptValue::ofInt(iba));
        pp.setGlobalValue("int_coppa", ScriptValue::ofInt(coppa));
        pp.setGlobalValue("int_coppa_eu", ScriptValue::ofInt(coppaEU));
        pp.setGlobalValue("str_content_rating", ScriptValue::ofText(rating));
        ASSERT_TRUE(pp.allFormsClosedFun);
        pp.allFormsClosedFun();
    }
};

TEST_F(AdsConsentAuditTest, NothingBeforeTheGateSettlesThenEveryRequestFollowsItsValues) {
    SimulatedAds ads{adsSdk};
    ads.sdk->config.bannerHeightPx = 100;
    firstStart();
    ASSERT_TRUE(
        h->runUntil([] { return nimbleton::main::instanse && nimbleton::main::instanse->adMob; }, 60));
    auto ad = shell().adMob;
    ASSERT_TRUE(ad->isSupported());
    // Every kind of ask while the popups wait.
    frames(150);
    ad->showInterstitialAd(true);
    ad->loadInterstitialAd(false, 2);
    ad->showRewardAd();
    ad->showAdBottom();
    ad->refreshAd();
    frames(150);
    EXPECT_FALSE(nimbleton::BootUp::instance().isInit());
    EXPECT_EQ(ads.sdk->initialisations, 0);
    EXPECT_TRUE(ads.sdk->requests.empty());

    struct Case {
        const char* name;
        int coppa, coppaEU;
        const char* rating;
        bool underAge, child;
        const char* sent;
    };
    // The first settling, then three more through the consent button.
    const Case cases[] = {
        {"adult", 0, 0, "T", false, false, "T"},
        {"child", 1, 0, "G", false, true, "G"},
        {"EU child", 1, 1, "PG", true, false, "PG"},
        {"adult, rating left empty", 0, 0, "", false, false, "PG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = ads.sdk->requests.size();
        settle(c.coppa, c.coppaEU, c.rating);
        EXPECT_TRUE(nimbleton::BootUp::instance().isInit());
        if (before > 0) ad->loadInterstitialAd(false, 0, true);  // the next preload
        ASSERT_EQ(ads.sdk->requests.size(), before + 1);
        const auto& r = ads.sdk->requests.back();
        EXPECT_EQ(r.kind, "interstitial");
        EXPECT_EQ(r.request.tagForUnderAgeOfConsent, c.underAge);
        EXPECT_EQ(r.request.tagForChildDirectedTreatment, c.child);
        EXPECT_EQ(r.request.maxAdContentRating, c.sent);
        frames(40);
    }
    EXPECT_EQ(ads.sdk->initialisations, 1);
}

TEST_F(AdsConsentAuditTest, ADeviceThatLimitsAdTrackingGetsNoInterestBasedAds) {
    auto adId = std::make_shared<engine::SimulatedAdvertisingIdService>();
    adId->limitAdTracking = true;
    SimulatedAds ads{adsSdk};
    firstStart(adId);
    ASSERT_TRUE(
        h->runUntil([] { return nimbleton::main::instanse && nimbleton::main::instanse->adMob; }, 60));
    frames(60);
    EXPECT_TRUE(ads.sdk->requests.empty());
    engine::LogCapture logs;
    settle(0, 0, "T", 1);  // the user agreed to personalised ads, but the device says no
    EXPECT_TRUE(logs.contains("[AdMob] consent acquired with IBA value : false"));
    EXPECT_FALSE(nimbleton::BootUp::instance().isIBA());
    ASSERT_EQ(ads.sdk->requests.size(), 1u);
    EXPECT_FALSE(ads.sdk->requests.back().request.tagForChildDirectedTreatment);
    EXPECT_FALSE(ads.sdk->requests.back().request.tagForUnderAgeOfConsent);
}

}  // namespace
}  // namespace e2e
