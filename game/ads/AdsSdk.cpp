/*
 * Keeps one ads SDK per run, chosen on first use, and gives each ad object a single replaceable
 * set of reports.
 */
#include "game/ads/AdsSdk.h"

#include "engine/core/Run.h"
#include "game/ads/SimulatedAdsSdk.h"
#include "game/ads/UnsupportedAdsSdk.h"

#ifndef NIMBLETON_ADS
#define NIMBLETON_ADS "unsupported"
#endif

namespace nimbleton {

namespace {
struct InstalledAdsSdk {
    std::shared_ptr<AdsSdk> sdk;
};
}  // namespace

engine::Subscription AdObject::subscribe(AdReports reports) {
    reports_ = std::move(reports);
    // A later subscription replaces this one; dropping an old handle must not clear the new reports.
    int mine = ++*generation_;
    // The ad object holds this counter, so a failed lock means `this` is gone and must not be
    // touched.
    std::weak_ptr<int> gen = generation_;
    return engine::Subscription([this, gen, mine] {
        auto g = gen.lock();
        if (g && *g == mine) reports_ = {};
    });
}

std::string AdsSdk::buildDefault() { return NIMBLETON_ADS; }

std::shared_ptr<AdsSdk> AdsSdk::current() {
    auto& slot = engine::run().state<InstalledAdsSdk>().sdk;
    if (!slot) {
        // Any other value, even a misspelt one, falls through to the unsupported SDK.
        if (buildDefault() == "simulated")
            slot = std::make_shared<SimulatedAdsSdk>();
        else
            slot = std::make_shared<UnsupportedAdsSdk>();
    }
    return slot;
}

// Holders of the previous SDK keep it; only later current() calls see the change.
void AdsSdk::install(std::shared_ptr<AdsSdk> sdk) {
    engine::run().state<InstalledAdsSdk>().sdk = std::move(sdk);
}

}  // namespace nimbleton
