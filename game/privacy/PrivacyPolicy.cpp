/*
 * Runs the consent work: init puts the interpreter on the host's root and starts source_, which
 * calls back for a stored, served or fallback script or a failed request. Each script goes to
 * source_.take and then to ctrl_->parse, and values such as int_agree are read back from ctrl_.
 * The instance lives in the run's state; init must come before the steps that parse, since it
 * makes ctrl_.
 */
#include "game/privacy/PrivacyPolicy.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Clock.h"
#include "game/privacy/BtnConfig.h"
#include "game/privacy/ConsentReport.h"
#include "game/settings/Settings.h"

namespace nimbleton {
namespace {

// The controller of the run.
struct Single {
    std::shared_ptr<PrivacyPolicy> policy;
};
std::shared_ptr<PrivacyPolicy>& single() { return engine::run().state<Single>().policy; }

bool readsOne(const ScriptValue& v) { return !v.isNull() && textForm(v) == "1"; }

}  // namespace

PrivacyPolicy::PrivacyPolicy(Token)
    : source_({[this] { loadPopupSettings(); }, [this](const std::string& body) { onServerScript(body); },
               [this] { loadDefaultGlobVar(); }, [this] { onRequestFailed(); }}) {
    // The settings button group reads the placement settings of the controller of the run.
    BtnConfig::settingsSource() = [] {
        // INS() would make the controller and start its text work just to read settings, so
        // exists() is asked first. The lambda captures nothing and may outlive this object.
        if (!PrivacyPolicy::exists()) return BtnConfigSettings{};
        const auto& p = PrivacyPolicy::INS();
        return BtnConfigSettings{p.btnConfigMagnetCorner, p.btnConfigSize, p.btnConfigBorder};
    };
}

PrivacyPolicy::~PrivacyPolicy() {
    // The display list may still hold the interpreter, so the handlers that capture this are
    // cleared.
    if (ctrl_) {
        ctrl_->allFormsClosedFun = nullptr;
        ctrl_->showPrivacyFun = nullptr;
        ctrl_->removeFromParent();
    }
}

PrivacyPolicy& PrivacyPolicy::INS() {
    auto& s = single();
    if (!s) {
        s = std::make_shared<PrivacyPolicy>(Token{});
        // Must wait until make_shared is done: the page request takes weak_from_this() as its
        // owner, which is still empty inside the constructor.
        s->startTextWork();
    }
    return *s;
}

bool PrivacyPolicy::exists() { return single() != nullptr; }

void PrivacyPolicy::init(const std::shared_ptr<engine::DisplayObjectContainer>& root, double stgW,
                         double stgH) {
    if (!root) {
        engine::log("[PrivacyPolicy] init: no root to place the popups on");
        return;
    }
    root_ = root;
    // A second init is a new start of the consent work: the earlier one ends here.
    source_.stop();

    if (!ctrl_) {
        ctrl_ = std::make_shared<CtrlEU>(DEBUG_POPUP_ALWAYS_ASK_AGE != 1);
        // The host's handler may end the run; this object and the interpreter stay alive until the
        // callback that runs it is over.
        ctrl_->allFormsClosedFun = [this] {
            // Calls a copy, so the handler may replace or clear allFormsClosedFun while it runs.
            if (auto f = allFormsClosedFun) f();
        };
        ctrl_->showPrivacyFun = [this] { show(root_.lock()); };
    }
    ctrl_->popupSize = popupSize;
    ctrl_->consentServer = Settings::consentServer();
    root->addChild(ctrl_);
    // Height alone sets the scale, and the origin sits at the screen's centre: a 1920 by 1080
    // stage gives 960, 540 and an aspect of about 1.78.
    ctrl_->scaleX = ctrl_->scaleY = stgH / engine::Stage::DESIGN_HEIGHT;
    ctrl_->x = stgW / 2;
    ctrl_->y = stgH / 2;
    ctrl_->aspectStageWH = stgW / stgH;

    // Comes last because int_agree is read from ctrl_ and the callbacks of source_ parse into it.
    source_.start(readsOne(getGlobalValue("int_agree")), scriptRequestUrl());
}

ScriptValue PrivacyPolicy::getGlobalValue(const std::string& name) const {
    return ctrl_ ? ctrl_->getVal(name) : ScriptValue::null();
}

void PrivacyPolicy::setGlobalValue(const std::string& name, const ScriptValue& value) {
    if (ctrl_) ctrl_->setVal(name, value);
}

void PrivacyPolicy::makeCallbackToServer(bool checkCallBackVar) {
    if (!ctrl_) return;
    ctrl_->consentServer = Settings::consentServer();
    ctrl_->makeCallbackToServer(checkCallBackVar);
}

engine::MovieClipPtr PrivacyPolicy::btnMainPrivacy() const { return ctrl_ ? ctrl_->btnMainPrivacy : nullptr; }
engine::MovieClipPtr PrivacyPolicy::btnMainConsent() const { return ctrl_ ? ctrl_->btnMainConsent : nullptr; }

std::string PrivacyPolicy::scriptRequestUrl() const {
    // The query starts with "?&": that "&" is part of the server's format.
    return Settings::consentServer() + "consent.php?" +
           "&application_id=" + encodeReportText(platform_.applicationID()) +
           "&os=" + encodeReportText(platform_.platformOS());
}

void PrivacyPolicy::setConsentButtonScale(const ScriptValue& v) {
    if (!ctrl_ || !ctrl_->btnMainConsent) return;
    // Null or a non-number ends as 0, which squeezes the button to no width; 1 gives its full
    // width.
    const double scale = v.isNull() ? 0 : toNumber(v);
    ctrl_->btnMainConsent->scaleX = std::isnan(scale) ? 0 : scale;
}

void PrivacyPolicy::loadPopupSettings() {
    engine::log("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:");
    source_.take(ctrl_->defaultSettingsData);
    ctrl_->parse(ctrl_->defaultSettingsData);
    setConsentButtonScale(getGlobalValue("int_btn_consent"));
}

// Passes false where init passes the stored agreement, so an int_agree of 1 plays no part in this
// start.
void PrivacyPolicy::loadPopupData() { source_.start(false, scriptRequestUrl()); }

void PrivacyPolicy::onServerScript(const std::string& body) {
    if (auto f = severStringLoaded) f();
    source_.take(body);
    ctrl_->parse(body);
}

void PrivacyPolicy::onRequestFailed() {
    // Reports only while int_agree has no value at all; a recorded 0 already prevents it.
    if (getGlobalValue("int_agree").isNull()) ctrl_->makeCallbackToServer(false);
}

void PrivacyPolicy::loadDefaultGlobVar() {
    engine::log("[PrivacyPolicy] loadDefaultGlobVar()");
    ++fallbackRuns_;
    source_.take(CtrlEU::FALLBACK_SCRIPT);
    ctrl_->parse(CtrlEU::FALLBACK_SCRIPT);
    setConsentButtonScale(getGlobalValue("int_agree"));
}

}  // namespace nimbleton
