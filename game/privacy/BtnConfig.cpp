/*
 * Sets up a settings button group once it reaches the stage and takes it off again when its host
 * moves on. construct fetches the two art children and waits for ADDED_TO_STAGE; setUpOnScreen
 * then works out the quarter, picks the menu frame, places the group, moves the shared buttons in
 * and records the host and its frame. From then on a handler on each ENTER_FRAME compares the host
 * with that record. The order matters: the quarter must be read before placing moves the group.
 */
#include "game/privacy/BtnConfig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "game/privacy/BtnConfigMc.h"
#include "game/privacy/CtrlEU.h"

namespace nimbleton {

namespace {
constexpr double kSnap = 5000;
struct SettingsSource {
    std::function<BtnConfigSettings()> fn;
};
}  // namespace

std::function<BtnConfigSettings()>& BtnConfig::settingsSource() {
    // Kept in the run's state, not in a static variable, so the source belongs to one run; callers
    // install it by assigning through the returned reference.
    return engine::run().state<SettingsSource>().fn;
}

BtnConfigSettings BtnConfig::settings() {
    auto& s = settingsSource();
    return s ? s() : BtnConfigSettings{};
}

int BtnConfig::quarterOf(engine::Point p, bool onScreen) {
    if (!onScreen) return 1;
    const double hw = engine::Stage::DESIGN_WIDTH / 2, hh = engine::Stage::DESIGN_HEIGHT / 2;
    if (p.x == hw || p.y == hh) return 1;
    // y grows downwards, so a smaller y is the upper half; the numbers go clockwise from top left.
    if (p.y < hh) return p.x < hw ? 1 : 2;
    return p.x > hw ? 3 : 4;
}

BtnConfig::~BtnConfig() = default;

void BtnConfig::construct() {
    stop();
    menu = std::dynamic_pointer_cast<engine::MovieClip>(numChildren() > 0 ? getChildAt(0) : nullptr);
    btnConfig = std::dynamic_pointer_cast<engine::MovieClip>(numChildren() > 1 ? getChildAt(1) : nullptr);
    if (!menu || !btnConfig)
        engine::log("[BtnConfig] the art lacks its menu (child 0) or its gear (child 1)");
    if (menu) menu->stop();
    // The menu stays open in this app: the gear is never shown.
    if (btnConfig) {
        btnConfig->stop();
        btnConfig->visible = false;
    }
    // Set-up waits for the stage because the quarter depends on the global position.
    listeners_ += listen(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) { setUpOnScreen(); });
}

engine::DisplayObjectPtr BtnConfig::groupObject() {
    if (auto* p = parent()) {
        if (auto mc = dynamic_cast<BtnConfigMc*>(p)) return mc->self();
    }
    return self();
}

void BtnConfig::setUpOnScreen() {
    // Set-up happens once per object, even if ADDED_TO_STAGE arrives again, so the buttons and
    // listeners are not attached twice.
    if (setUp_) return;
    setUp_ = true;
    auto group = groupObject();
    quarter = quarterOf(localToGlobal({0, 0}), onStage());
    if (btnConfig) {
        listeners_ += btnConfig->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { clix(); });
    }
    // Each quarter owns two menu frames: quarters 1 to 4 start at 1, 3, 5 and 7. With the consent
    // button switched on, nextFrame below moves to the second of the pair, so quarter 3 shows 5 or
    // 6.
    if (menu) menu->gotoAndStop(1 + 2 * (quarter - 1));
    place(settings());

    if (CtrlEU* ctrl = CtrlEU::INS) {
        takeOver("btnPrv", ctrl->btnMainPrivacy);
        takeOver("btnCns", ctrl->btnMainConsent);
    } else {
        engine::log("[BtnConfig] no interpreter: the menu has no privacy and consent buttons");
    }

    if (auto* h = group->parent()) {
        host_ = h;
        hostRef_ = h->weak_from_this();
        h->addChild(group);
        if (auto* clip = dynamic_cast<engine::MovieClip*>(h)) hostFrame_ = clip->currentFrame();
    }
    watch();

    CtrlEU* ctrl = CtrlEU::INS;
    if (ctrl && ctrl->btnMainConsent && ctrl->btnMainConsent->scaleX > 0 && menu) {
        menu->nextFrame();
    }
}

void BtnConfig::place(const BtnConfigSettings& s) {
    // Snapping overshoots towards the corner and leaves the clamp below to bring the group back to
    // the limit. In quarter 2, x grows by 5000 and y drops by 5000, which ends at the right and
    // top limits.
    if (s.magnetCorner) {
        static constexpr double dx[] = {-kSnap, kSnap, kSnap, -kSnap};
        static constexpr double dy[] = {-kSnap, -kSnap, kSnap, kSnap};
        x += dx[quarter - 1];
        y += dy[quarter - 1];
    }
    scaleX = scaleY = s.size;
    // The default border of 5 gives m = -5. With a gear 41 wide, hw is 20, so x stays between 15
    // and DESIGN_WIDTH - 15.
    const double m = s.border - 10;
    const double hw = btnConfig ? std::trunc(btnConfig->width() / 2) : 0;
    const double hh = btnConfig ? std::trunc(btnConfig->height() / 2) : 0;
    if (!onStage()) return;
    engine::Point g = localToGlobal({0, 0});
    // Limits that cross (a margin wider than half the screen) hold the group at the lower one.
    g.x = std::max(hw + m, std::min(g.x, engine::Stage::DESIGN_WIDTH - (hw + m)));
    g.y = std::max(hh + m, std::min(g.y, engine::Stage::DESIGN_HEIGHT - (hh + m)));
    engine::Point local = parent() ? parent()->globalToLocal(g) : g;
    x = local.x;
    y = local.y;
}

void BtnConfig::takeOver(const char* slotName, const engine::DisplayObjectPtr& button) {
    auto slot = menu ? menu->child<engine::DisplayObjectContainer>(slotName) : nullptr;
    if (!slot || !button) {
        engine::log(std::string("[BtnConfig] the menu has no slot ") + slotName);
        return;
    }
    // The slot's first child makes room for the shared button.
    if (slot->numChildren() > 0) slot->removeChildAt(0);
    slot->addChild(button);
}

void BtnConfig::watch() {
    if (watching_) return;
    watching_ = true;
    // Leaving the host may drop the last hold on this group: the dispatch keeps it until the handler returns.
    watch_ = listen(engine::Event::ENTER_FRAME, [this](engine::Event&) {
        // host_ is a raw pointer and may only be used while this lock succeeds; a group without a
        // host counts as gone on the first frame.
        auto hostAlive = hostRef_.lock();
        bool gone = !onStage() || !hostAlive;
        if (!gone) {
            if (auto* clip = dynamic_cast<engine::MovieClip*>(host_))
                gone = clip->currentFrame() != hostFrame_;
        }
        if (!gone) return;
        stopWatching();
        auto group = groupObject();
        // Removed only if still in the recorded host, so a group that has been moved elsewhere
        // stays there.
        if (hostAlive && group->parent() == host_) host_->removeChild(group);
    });
}

void BtnConfig::stopWatching() {
    watching_ = false;
    watch_.reset();
}

void BtnConfig::clix() {
    if (!menu) return;
    menu->visible = !menu->visible;
    // The gear's frame follows the menu: 2 while it is shown, 1 while it is hidden.
    if (btnConfig) btnConfig->gotoAndStop(menu->visible ? 2 : 1);
}

// Must run before BtnConfigMc::create, which asks the library for the class by this name.
void registerSettingsButtonClasses() {
    auto& lib = engine::run().library();
    lib.registerClass<BtnConfigMc>("BtnConfigMc");
    lib.registerClass<BtnConfig>("BtnConfig");
}

}  // namespace nimbleton
