#include "game/boot/BootUp.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "game/privacy/BtnConfigMc.h"

namespace nimbleton {

namespace {
// The gate of the run.
struct Gate {
    std::shared_ptr<BootUp> gate;
};
std::shared_ptr<BootUp>& single() { return engine::run().state<Gate>().gate; }
}  // namespace

BootUp::BootUp(Token) { name = "BootUp"; }

BootUp::~BootUp() = default;

std::shared_ptr<BootUp> BootUp::init() {
    auto& s = single();
    if (!s) {
        s = std::make_shared<BootUp>(Token{});
        BootUp* gate = s.get();
        ConsentRecord::current().restartGate();
        // Listeners of the event still see isInit false during the first one; a listener may drop the
        // shell that holds the gate, which then stays alive until the dispatch is over.
        gate->settling_ = std::make_unique<ConsentSettling>(*gate, [gate] {
            gate->dispatchEvent(CONSENT_ACQUIRE);
            ConsentRecord::current().markSettled();
        });
        // IDFA_RECEIVED may arrive inside; the controller starts at the next frame either way.
        gate->settling_->begin();
    }
    return s;
}

BootUp& BootUp::instance() {
    auto& s = single();
    if (!s) throw std::logic_error("Call init method first");
    return *s;
}

bool BootUp::exists() { return single() != nullptr; }

void BootUp::addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip) {
    if (!clip) return;
    if (auto group = BtnConfigMc::create()) clip->addChild(group);
}

}  // namespace nimbleton
