/*
 * Takes the gate from the advertising identifier to a settled consent. begin subscribes and starts
 * AdId; the identifier, accepted once, schedules initRoot, which configures PrivacyPolicy, hooks
 * its two callbacks and calls its init. hndFormsClosed then settles, either from the controller's
 * callback or directly when int_agree is already set. A listener of a settling may destroy the
 * gate, so the code after one checks alive_ before going on.
 */
#include "game/privacy/ConsentSettling.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "engine/time/Clock.h"
#include "game/adid/AdId.h"
#include "game/privacy/ConsentRecord.h"
#include "game/privacy/PrivacyPolicy.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {
namespace {

ScriptValue consentValue(const std::string& name) { return ConsentRecord::current().get(name); }

engine::MovieClipPtr progressBar(const std::shared_ptr<engine::DisplayObjectContainer>& root) {
    return root ? root->child<engine::MovieClip>("bar_content") : nullptr;
}

// Personal data: never in the normal log.
bool isPersonal(const std::string& name) { return name == "int_age" || name == "str_country"; }

}  // namespace

ConsentSettling::ConsentSettling(engine::DisplayObject& gate, std::function<void()> acquire)
    : gate_(gate), acquire_(std::move(acquire)) {}

ConsentSettling::~ConsentSettling() = default;

void ConsentSettling::begin() {
    // A subscription made after init would miss an event sent inside it.
    idfa_ = AdId::events().listen(AdId::IDFA_RECEIVED, [this](engine::Event&) { hndIdfaReceived(); });
    AdId::init();
    // An identifier that an earlier gate of this run already received sends no second event.
    if (!idReceived_ && AdId::exists() && AdId::instance().received()) hndIdfaReceived();
}

// Null while the gate has no parent. The cast is unchecked, so the parent must be a
// DisplayObjectContainer.
std::shared_ptr<engine::DisplayObjectContainer> ConsentSettling::root() const {
    auto* p = gate_.parent();
    return p ? std::static_pointer_cast<engine::DisplayObjectContainer>(p->self()) : nullptr;
}

void ConsentSettling::hndIdfaReceived() {
    if (idReceived_) return;
    idReceived_ = true;
    auto& adId = AdId::instance();
    advertiserId_ = adId.id;
    trackingEnabled_ = adId.trackingEnabled;
    // The controller starts in the next frame, also when the identifier came during the gate's creation: a
    // delayed call made now runs in the timer phase of the next frame, wherever in a frame it is made.
    startTick_ = engine::run().clock().after(0, [this] {
        startTick_.release();
        initRoot();
    });
}

void ConsentSettling::initRoot() {
    if (started_) return;
    started_ = true;
    engine::log("initRoot");
    auto& pp = PrivacyPolicy::INS();
    // The callbacks are stored in the controller and can outlast this object, so they test alive
    // before using this.
    std::weak_ptr<int> alive = alive_;
    pp.severStringLoaded = [this, alive] {
        if (!alive.expired()) hndSeverStringLoaded();
    };
    pp.allFormsClosedFun = [this, alive] {
        if (!alive.expired()) hndFormsClosed();
    };
    pp.btnConfigMagnetCorner = true;
    pp.popupSize = POPUP_SIZE;
    pp.btnConfigSize = BTN_CONFIG_SIZE;
    pp.btnConfigBorder = BTN_CONFIG_BORDER;
    pp.init(root(), STAGE_WIDTH, STAGE_HEIGHT);
    pp.show_EUbar = false;

    const ScriptValue agree = pp.getGlobalValue("int_agree");
    engine::log("\t\t\t[int_agree]:" + textForm(agree));
    // Any stored answer counts, 0 included; only null leaves the settling to the popups.
    if (!agree.isNull()) {
        hndFormsClosed();
        if (alive.expired()) return;
    }
    logConsentValues();
}

void ConsentSettling::hndFormsClosed() {
    // Comes before the controller check below, so the bar shows at the first closing even if no
    // controller exists; later closings leave it alone.
    if (firstSettling_) {
        firstSettling_ = false;
        if (auto bar = progressBar(root())) {
            bar->visible = true;
            bar->gotoAndStop(1);
        }
    }
    if (!PrivacyPolicy::exists()) return;
    auto& pp = PrivacyPolicy::INS();
    auto& record = ConsentRecord::current();
    engine::log("checking value of iba before check : " + textForm(pp.getGlobalValue("int_iba")));
    if (trackingEnabled_) {
        engine::log("force int_iba to 0 values because trackingEnable is false in BootUp");
        pp.setGlobalValue("int_iba", ScriptValue::ofInt(0));
    }
    const ScriptValue iba = pp.getGlobalValue("int_iba");
    // Personalised ads need an explicit 1: null or another text gives false, replacing the true
    // that isIBA_ starts with.
    isIBA_ = !iba.isNull() && textForm(iba) == "1";
    // Set before acquire_, so listeners called from it already find this settling's flag in the
    // record; settlings_ is counted before it too.
    record.setPersonalisedAds(isIBA_);
    pp.makeCallbackToServer(true);
    ++settlings_;

    std::weak_ptr<int> alive = alive_;
    // The event's listeners may end the run and with it this gate.
    if (acquire_) acquire_();
    if (alive.expired()) return;
    engine::log(" +++[CONSENT_ACQUIRE]:!!!!");
    logConsentValues();
}

void ConsentSettling::hndSeverStringLoaded() {
    engine::log(" -------[SEVER_STRING_LOADED]:!!!!");
    if (auto bar = progressBar(root())) bar->visible = false;
}

void ConsentSettling::logConsentValues() {
    engine::log(std::string(54, '='));
    for (const char* name : LISTED_VALUES) {
        const std::string line = std::string(name) + ": " + textForm(consentValue(name));
        if (isPersonal(name)) {
            // The normal log learns only whether the value is set: an age of 12 shows there as
            // "int_age: (set)", while "int_age: 12" goes to debugLog.
            const bool set = !consentValue(name).isNull();
            engine::log(std::string(name) + ": " + (set ? "(set)" : "null"));
            if (set) engine::debugLog(line);
        } else {
            engine::log(line);
        }
    }
}

}  // namespace nimbleton
