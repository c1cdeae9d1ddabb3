#pragma once
// The build settings of the app (addresses, keys, ids), with overrides for tests that point the
// game at a reference server on a port of their own.
#include <string>

namespace nimbleton {

struct Settings {
    static std::string consentServer();  // base address ending in "/"
    static std::string promoServer();
    static std::string siteUrl();
    static std::string gameKey();
    static std::string applicationId();
    static std::string iosStoreId();
    static std::string adBannerId();
    static std::string adInterstitialId();
    static std::string adRewardedId();

    // Tests: replace the addresses (an empty text restores the build setting).
    static void overrideConsentServer(const std::string& base);
    static void overridePromoServer(const std::string& base);
    static void overrideSiteUrl(const std::string& url);
};

}  // namespace nimbleton
