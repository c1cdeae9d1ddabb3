#include "game/promotion/PromoConsent.h"

#include <stdexcept>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/boot/BootUp.h"
#include "game/privacy/ConsentRecord.h"

namespace nimbleton {

namespace {
struct ConsentSource {
    std::function<PromoConsent()> fn;
};
}  // namespace

PromoConsent readPromoConsent() {
    if (auto& source = engine::run().state<ConsentSource>().fn) return source();
    PromoConsent c;
    // An app with a boot gate registers the class "BootUp"; without one the device's own id is used.
    c.hasGate = engine::run().library().hasClass("BootUp");
    if (!c.hasGate || !BootUp::exists()) return c;  // no decision: no id leaves the device
    // The typed consent of the run; before a settling there is no decision, so no id leaves the device.
    const Consent consent = ConsentRecord::current().value();
    c.isIBA = consent.settled && consent.personalisedAds;
    c.advertiserId = BootUp::instance().advertiserId();
    return c;
}

void overridePromoConsent(std::function<PromoConsent()> source) {
    engine::run().state<ConsentSource>().fn = std::move(source);
}

}  // namespace nimbleton
