#include "game/leave/LeaveUi.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/display/Stage.h"

namespace nimbleton {

LeaveUi::LeaveUi(std::shared_ptr<engine::DisplayObjectContainer> screen,
                 std::shared_ptr<engine::DisplayObject> shell, int uiWidth, int uiHeight)
    : screen_(screen), shell_(shell) {
    screenWidth_ = engine::Stage::DESIGN_WIDTH;
    screenHeight_ = engine::Stage::DESIGN_HEIGHT;
    if (uiWidth == 0 && uiHeight == 0) {
        panelWidth_ = int(screenWidth_ * 0.95);
        panelHeight_ = int(double(panelWidth_) * REF_HEIGHT / REF_WIDTH);
    } else if (uiHeight == 0) {
        panelWidth_ = uiWidth;
        panelHeight_ = int(double(uiWidth) * REF_HEIGHT / REF_WIDTH);
    } else if (uiWidth == 0) {
        panelWidth_ = int(double(REF_WIDTH) * uiHeight / REF_HEIGHT);
        panelHeight_ = uiHeight;
    } else {
        panelWidth_ = uiWidth;
        panelHeight_ = uiHeight;
    }
    app_ = engine::App::current();
    if (!app_) return;
    app_->addEventListener(engine::Event::DEACTIVATE, {this, "LeaveUi.deactivate"},
                           [this](engine::Event&) { backgroundMode = true; });
    app_->addEventListener(engine::Event::ACTIVATE, {this, "LeaveUi.activate"}, [this](engine::Event&) {
        backgroundMode = false;
        engine::log("[LEAVEUI] onActivate");
    });
}

LeaveUi::~LeaveUi() {
    if (app_ && engine::App::current() == app_) app_->removeListenersOf(this);
}

}  // namespace nimbleton
