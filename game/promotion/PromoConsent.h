#pragma once
// What the promotion client needs of the consent decision: whether the app has a boot gate at all,
// the consent to interest-based ads and the advertising id. Read in one place, so the source of
// these values can change without touching the client.
#include <functional>
#include <optional>
#include <string>

namespace nimbleton {

struct PromoConsent {
    bool hasGate = false;
    bool isIBA = false;
    std::optional<std::string> advertiserId;
};

// The current values: the typed consent record of the run and the boot gate's advertising id.
PromoConsent readPromoConsent();

// Tests and demos: a source of their own for this run (nullptr goes back to the boot gate).
void overridePromoConsent(std::function<PromoConsent()> source);

}  // namespace nimbleton
