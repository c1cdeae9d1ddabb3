/*
 * Builds the site's link with its campaign values and hands the opening of it to the parents' gate
 * as a callback. The icon's press takes the same path through openWebLink().
 */
#include "game/code/PigIco.h"

#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/device/DeviceInfo.h"
#include "game/settings/Settings.h"
#include "game/code/Press.h"
#include "game/leave/ParentsGateOut.h"

namespace nimbleton {

std::string webLinkUrl() {
    return Settings::siteUrl() + "?utm_source=" + engine::run().device().contentDomain() +
           "&utm_medium=game&utm_campaign=" + "Orbello - Nimbleton";
}

void openWebLink() {
    // The address is put together when the callback runs, not when the gate is asked.
    ParentsGateOut::ask([] { engine::run().browser().open(webLinkUrl(), "blank"); });
}

void PigIco::construct() {
    addFrameScript(
        1, [this] { press_ = press::on(*this, [this](engine::Event& e) { btnLinkHandler(e); }); });
}

void PigIco::btnLinkHandler(engine::Event&) { openWebLink(); }

}  // namespace nimbleton
