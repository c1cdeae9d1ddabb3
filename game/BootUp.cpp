#include "game/BootUp.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/display/MovieClip.h"
#include "engine/library/Library.h"

namespace nimbleton {

namespace {
std::shared_ptr<BootUp>& single() {
    static std::shared_ptr<BootUp> s;
    return s;
}
const char* const kTickKey = "BootUp.settle";
}  // namespace

BootUp::BootUp(Token) { name = "BootUp"; }

BootUp::~BootUp() = default;

std::shared_ptr<BootUp> BootUp::init() {
    auto& s = single();
    if (!s) {
        s = std::make_shared<BootUp>(Token{});
        // Settling waits for the gate's first frame tick, so that the shell's start-up script has
        // finished (it puts the bar on its waiting look last) before the bar is switched on. The
        // frame tick needs the gate to be owned already, hence here and not in the constructor.
        BootUp* gate = s.get();
        gate->addEventListener(engine::Event::ENTER_FRAME, {gate, kTickKey}, [gate](engine::Event&) {
            gate->removeEventListener(engine::Event::ENTER_FRAME, {gate, kTickKey});
            gate->hndFormsClosed();
        });
    }
    return s;
}

BootUp& BootUp::instance() {
    auto& s = single();
    if (!s) throw std::logic_error("Call init method first");
    return *s;
}

bool BootUp::exists() { return single() != nullptr; }

void BootUp::resetForNewRun() { single().reset(); }

void BootUp::hndFormsClosed() {
    if (firstSettling_) {
        firstSettling_ = false;
        if (auto* root = parent()) {
            if (auto bar =
                    std::dynamic_pointer_cast<engine::MovieClip>(root->getChildByName("bar_content"))) {
                bar->visible = true;
                bar->gotoAndStop(1);
            }
        }
    }
    // Without consent values int_iba reads null, which is no consent to interest-based ads.
    isIBA_ = false;
    auto hold = self();  // a listener may drop the shell that holds the gate
    dispatchEvent(CONSENT_ACQUIRE);
    isInit_ = true;
    engine::log(" +++[CONSENT_ACQUIRE]:!!!!");
}

void BootUp::addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip) {
    auto& lib = engine::Library::shared();
    if (!clip || !(lib.hasClass("BtnConfigMc") || lib.hasSymbol("BtnConfigMc"))) return;
    if (auto btn = lib.create("BtnConfigMc")) clip->addChild(btn);
}

}  // namespace nimbleton
