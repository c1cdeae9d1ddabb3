#include "game/privacy/PrivacyPolicy.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/display/Stage.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Clock.h"
#include "game/settings/Settings.h"
#include "game/privacy/BtnConfig.h"
#include "game/privacy/ConsentReport.h"

namespace nimbleton {
namespace {

std::shared_ptr<PrivacyPolicy>& single() {
    static std::shared_ptr<PrivacyPolicy> s;
    return s;
}

bool readsOne(const ScriptValue& v) { return !v.isNull() && textForm(v) == "1"; }

}  // namespace

PrivacyPolicy::PrivacyPolicy(Token) {
    // The settings button group reads the placement settings of the controller of the run.
    BtnConfig::settingsSource() = [] {
        if (!PrivacyPolicy::exists()) return BtnConfigSettings{};
        const auto& p = PrivacyPolicy::INS();
        return BtnConfigSettings{p.btnConfigMagnetCorner, p.btnConfigSize, p.btnConfigBorder};
    };
}

PrivacyPolicy::~PrivacyPolicy() {
    if (scriptRequest_) scriptRequest_->cancel();
    if (waitTick_) engine::Clock::shared().cancel(waitTick_);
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
        s->startTextWork();
    }
    return *s;
}

bool PrivacyPolicy::exists() { return single() != nullptr; }

void PrivacyPolicy::resetForNewRun() {
    auto old = std::move(single());
    single().reset();
    if (!old) return;
    old->closeScriptRequest();
    old->stopWait();
    old->disposeLoading();
    old->hide();
    old->hideBar();
    if (old->ctrl_) old->ctrl_->dispose();
}

void PrivacyPolicy::init(const std::shared_ptr<engine::DisplayObjectContainer>& root, double stgW,
                         double stgH) {
    if (!root) {
        engine::log("[PrivacyPolicy] init: no root to place the popups on");
        return;
    }
    root_ = root;
    // A second init is a new start of the consent work: the earlier one ends here.
    closeScriptRequest();
    stopWait();
    receivedScript_.clear();
    waitCounter_ = 0;

    if (!ctrl_) {
        ctrl_ = std::make_shared<CtrlEU>(DEBUG_POPUP_ALWAYS_ASK_AGE != 1);
        ctrl_->allFormsClosedFun = [this] {
            auto hold = self();  // the host's handler may start a new run
            if (auto f = allFormsClosedFun) f();
        };
        ctrl_->showPrivacyFun = [this] { show(root_.lock()); };
    }
    ctrl_->popupSize = popupSize;
    ctrl_->consentServer = Settings::consentServer();
    root->addChild(ctrl_);
    ctrl_->scaleX = ctrl_->scaleY = stgH / engine::Stage::DESIGN_HEIGHT;
    ctrl_->x = stgW / 2;
    ctrl_->y = stgH / 2;
    ctrl_->aspectStageWH = stgW / stgH;

    if (readsOne(getGlobalValue("int_agree"))) {
        loadPopupSettings();
        return;
    }
    loadPopupData();
    waitTick_ = engine::Clock::shared().onTick([this] { waitTick(); }, weak_from_this());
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
    const double scale = v.isNull() ? 0 : toNumber(v);
    ctrl_->btnMainConsent->scaleX = std::isnan(scale) ? 0 : scale;
}

void PrivacyPolicy::loadPopupSettings() {
    engine::log("[ccccccccccccccccccccc LOADPOPUPSETTINGS]:");
    receivedScript_ = ctrl_->defaultSettingsData;
    auto hold = self();
    ctrl_->parse(receivedScript_);
    setConsentButtonScale(getGlobalValue("int_btn_consent"));
}

void PrivacyPolicy::loadPopupData() {
    const std::string url = scriptRequestUrl();
    engine::HttpRequestOptions options;
    options.owner = weak_from_this();
    scriptRequest_ = engine::HttpClient::shared().get(
        url, [this](const engine::HttpResponse& r) { onScriptAnswer(r.body); },
        [this, url](const engine::HttpFailure& f) { onScriptFailure(url + " (" + f.reason + ")"); }, options);
}

void PrivacyPolicy::onScriptAnswer(const std::string& body) {
    scriptRequest_.reset();
    // Once a script is taken (the fallback after the wait), a late answer must not run over it.
    if (scriptTaken()) return;
    auto hold = self();
    if (auto f = severStringLoaded) f();
    receivedScript_ = body;
    ctrl_->parse(body);
}

void PrivacyPolicy::onScriptFailure(const std::string& request) {
    auto hold = self();
    engine::log("\t!!!!\tERROR [PrivacyPolice] loadPopupData: " + request);
    scriptRequest_.reset();
    loadDefaultGlobVar();
    // The next tick passes the limit: the fallback runs once more and the wait ends.
    waitCounter_ = POPUP_REQUST_DELAY;
    if (getGlobalValue("int_agree").isNull()) ctrl_->makeCallbackToServer(false);
}

void PrivacyPolicy::waitTick() {
    auto hold = self();
    bool end = scriptTaken();
    ++waitCounter_;
    if (waitCounter_ > POPUP_REQUST_DELAY) {
        closeScriptRequest();
        loadDefaultGlobVar();
        end = true;
    }
    if (end) stopWait();
}

void PrivacyPolicy::stopWait() {
    if (waitTick_) engine::Clock::shared().cancel(waitTick_);
    waitTick_ = 0;
}

void PrivacyPolicy::closeScriptRequest() {
    if (scriptRequest_) scriptRequest_->cancel();
    scriptRequest_.reset();
}

void PrivacyPolicy::loadDefaultGlobVar() {
    engine::log("[PrivacyPolicy] loadDefaultGlobVar()");
    ++fallbackRuns_;
    receivedScript_ = CtrlEU::FALLBACK_SCRIPT;
    auto hold = self();
    ctrl_->parse(receivedScript_);
    setConsentButtonScale(getGlobalValue("int_agree"));
}

}  // namespace nimbleton
