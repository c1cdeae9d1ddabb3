/*
 * Answers each setting from a build-time macro, except that the three addresses first look for an
 * override held in the current run's state. Overrides therefore vanish with their run, while the
 * keys and ids are fixed by the build.
 */
#include "game/settings/Settings.h"

#include "engine/core/Run.h"

namespace nimbleton {

namespace {
// Addresses a test or a tool points elsewhere for one run.
struct Overrides {
    // Empty, the initial state, means no override.
    std::string consent, promo, site;
};
Overrides& overrides() { return engine::run().state<Overrides>(); }
std::string& consentOverride() { return overrides().consent; }
std::string& promoOverride() { return overrides().promo; }
std::string& siteOverride() { return overrides().site; }
}  // namespace

// The text is returned by value, so a caller that keeps it does not see a later override; set
// overrides before the code under test asks for the address.
std::string Settings::consentServer() {
    return consentOverride().empty() ? NIMBLETON_CONSENT_SERVER : consentOverride();
}
std::string Settings::promoServer() { return promoOverride().empty() ? NIMBLETON_PROMO_SERVER : promoOverride(); }
std::string Settings::siteUrl() { return siteOverride().empty() ? NIMBLETON_SITE_URL : siteOverride(); }
std::string Settings::gameKey() { return NIMBLETON_GAME_KEY; }
std::string Settings::applicationId() { return NIMBLETON_APP_ID; }
std::string Settings::iosStoreId() { return NIMBLETON_IOS_STORE_ID; }
std::string Settings::adBannerId() { return NIMBLETON_AD_BANNER_ID; }
std::string Settings::adInterstitialId() { return NIMBLETON_AD_INTERSTITIAL_ID; }
std::string Settings::adRewardedId() { return NIMBLETON_AD_REWARDED_ID; }
void Settings::overrideConsentServer(const std::string& b) { consentOverride() = b; }
void Settings::overridePromoServer(const std::string& b) { promoOverride() = b; }
void Settings::overrideSiteUrl(const std::string& u) { siteOverride() = u; }

}  // namespace nimbleton
