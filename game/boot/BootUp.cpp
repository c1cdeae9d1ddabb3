#include "game/boot/BootUp.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"
#include "game/adid/AdId.h"
#include "game/privacy/BtnConfigMc.h"
#include "game/privacy/PrivacyPolicy.h"

namespace nimbleton {

namespace {
// Never destroyed at exit: the gate's end touches the consent package, whose statics may be gone
// by then. A run ends the gate with resetForNewRun() instead.
std::shared_ptr<BootUp>& single() {
    static auto* s = new std::shared_ptr<BootUp>();
    return *s;
}
}  // namespace

BootUp::BootUp(Token) { name = "BootUp"; }

BootUp::~BootUp() = default;

std::shared_ptr<BootUp> BootUp::init() {
    auto& s = single();
    if (!s) {
        s = std::make_shared<BootUp>(Token{});
        BootUp* gate = s.get();
        // Listeners of the event still see isInit false during the first one.
        gate->settling_ = std::make_unique<ConsentSettling>(*gate, [gate] {
            auto hold = gate->self();  // a listener may drop the shell that holds the gate
            gate->dispatchEvent(CONSENT_ACQUIRE);
            gate->isInit_ = true;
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

void BootUp::resetForNewRun() {
    single().reset();
    PrivacyPolicy::resetForNewRun();
    AdId::resetForNewRun();
}

void BootUp::addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip) {
    if (!clip) return;
    if (auto group = BtnConfigMc::create()) clip->addChild(group);
}

}  // namespace nimbleton
