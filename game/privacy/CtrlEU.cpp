/*
 * Runs consent scripts: parse compiles a text and passes it to run, which applies the head's
 * properties and commands and, while int_agree is null, shows the first popup. Commands move on
 * through gotoPopup, either to another popup or to toGame, which saves the values, calls the
 * closing hook and closes the view. Reporting is a separate call, makeCallbackToServer, gated by
 * int_callback: toGame turns a null into 1 and a delivered report sets 0. Values live in the run's
 * shared ConsentRecord, which the constructor resets, so a second instance in the same run also
 * restarts the values the first one uses.
 */
#include "game/privacy/CtrlEU.h"

#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/net/HttpClient.h"
#include "game/privacy/ConsentLog.h"
#include "game/privacy/ConsentReport.h"
#include "game/privacy/PrivacyClips.h"
#include "game/privacy/PropertyPath.h"

namespace nimbleton {

engine::RunValue<CtrlEU*> CtrlEU::INS{nullptr};

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

std::pair<int, int> runningScreenSize() {
    if (auto* app = engine::App::current()) {
        return {app->backend().outputWidth(), app->backend().outputHeight()};
    }
    return {static_cast<int>(engine::Stage::DESIGN_WIDTH), static_cast<int>(engine::Stage::DESIGN_HEIGHT)};
}

// A factory that cannot make a clip leaves the drawn default in its place.
engine::MovieClipPtr makeClip(const char* cls) {
    auto& factory = privacyClipFactory();
    auto mc = factory ? factory(cls) : nullptr;
    return mc ? mc : makeDefaultPrivacyClip(cls);
}

// The reset comes before the optional load, so nothing set earlier in the run mixes with the
// stored values.
ConsentRecord& freshRecord(bool loadPrev) {
    auto& r = ConsentRecord::current();
    r.reset();
    if (loadPrev) r.load();
    return r;
}

}  // namespace

// Members are built in the order the header declares them: dicVal first, which resets the record
// before the view and the interpreter exist. The view is built before the interpreter that refers
// to it, so it gets its interpreter pointer afterwards, in the body.
CtrlEU::CtrlEU(bool loadPrev)
    : dicVal(freshRecord(loadPrev).table()),
      record_(ConsentRecord::current()),
      view_(*this, makeClip("McBgCover")),
      interpreter_(record_, view_, *this) {
    INS = this;
    view_.setInterpreter(&interpreter_);
    curPopUp = view_.curPopUp;
    shadow = view_.shadow;
    // Without a stored script the member keeps STORED_SCRIPT from its declaration.
    if (loadPrev && record_.storedScript()) defaultSettingsData = *record_.storedScript();

    btnMainPrivacy = makeClip("BtnMainPrivacy");
    btnMainConsent = makeClip("BtnMainConsent");
    // The menu buttons live in the settings menu and may outlast the interpreter: the handles go with it.
    buttons_ +=
        btnMainPrivacy->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { toPrivacy(); });
    buttons_ +=
        btnMainConsent->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { showSettings(); });
    // Zero width keeps the consent button out of sight until a script or consentButton gives it a
    // scale.
    btnMainConsent->scaleX = 0;
}

// A newer instance may have taken over INS; clearing it without the check would cut that one off.
CtrlEU::~CtrlEU() {
    if (INS.get() == this) INS = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Script level

void CtrlEU::parse(const std::string& text) {
    // The batch lives until the method returns, so announce runs while it is still open.
    ConsentRecord::Batch batch(record_);
    interpreter_.newBudget();
    run(compileScript(text, interpreter_.cache(), PopupView::MAX_ELEMENTS));
    record_.announce();
}

void CtrlEU::run(const std::shared_ptr<const CompiledScript>& script) {
    if (!script) return;
    // Once int_agree has a value, a newly arrived script still runs but no longer replaces the
    // stored one.
    if (getVal("int_agree").isNull()) {
        defaultSettingsData = script->text;
        record_.saveScript(script->text);
    }
    // Set before the head runs, because makePopup looks names up in script_: a goto in the head
    // must find this script's popups.
    script_ = script;

    for (const auto& p : script->head) {
        if (p.commands) {
            interpreter_.run(*p.commands);
        } else if (!setPath(*this, p.path, ScriptValue::ofText(p.value))) {
            consentLog(std::string(kLogPrefix) + "mainParse: no parameter in element ''->" +
                       engine::printableForLog(script->groupText, 120) + " " +
                       engine::printableForLog(p.name, 80));
        }
        // A command of the head may have brought another script in (a nested parse).
        if (script_ != script) return;
    }

    screenSizeStretch();
    if (!script->hasGroup) return;
    // Read again after the head, since a head command may have set int_agree; any value, even 0,
    // keeps the first popup from opening.
    if (!getVal("int_agree").isNull()) return;
    if (script->popups.empty()) {
        consentLog(std::string(kLogPrefix) + "mainParse: the popup group holds no popup");
        return;
    }
    makePopup(script->popups.front().name);
}

void CtrlEU::screenSizeStretch() {
    if (!onStage()) return;
    view_.stretch(popupSize, aspectStageWH, screenSizeFun ? screenSizeFun() : runningScreenSize());
}

void CtrlEU::makePopup(const std::string& name) {
    if (!script_) return;
    // Every popup change costs a step, so popups that keep sending to each other stop once the
    // interpreter refuses one.
    if (!interpreter_.takeStep()) return;
    const CompiledPopup* popup = script_->find(name);
    // Kept while the popup is built: a command of the build may bring in another script.
    auto script = script_;
    // An unknown name still reaches the view, as a null popup, before it is logged.
    view_.show(popup);
    if (!popup)
        consentLog(std::string(kLogPrefix) + "findBody >> no key in arr " +
                   engine::printableForLog(name, 80));
}

void CtrlEU::render(engine::RenderContext& ctx, const engine::Matrix& world,
                    const engine::ColorTransform& ct) {
    if (view_.drawingHeld()) return;
    engine::Sprite::render(ctx, world, ct);
}

void CtrlEU::removeCurPopup() { view_.clear(); }

void CtrlEU::dispose() { view_.close(); }

void CtrlEU::popupXY(double px, double py) {
    curPopUp->x = px;
    curPopUp->y = py;
}

// With no target the path is the name of a consent value, and the write always counts as done;
// with a target, false means the path could not be set.
bool CtrlEU::setNestedObj(engine::DisplayObject* target, const std::string& path, const ScriptValue& value) {
    if (!target) {
        setVal(path, value);
        return true;
    }
    return setPath(*target, path, value);
}

ScriptValue CtrlEU::getNestedObj(const engine::DisplayObject* target, const std::string& path) {
    if (!target) return getVal(path);
    return getPath(*target, path);
}

// ---------------------------------------------------------------------------------------------------
// Commands

void CtrlEU::parseCmdList(const std::string& text) {
    ConsentRecord::Batch batch(record_);
    interpreter_.run(text);
    record_.announce();
}

ScriptValue CtrlEU::toValue(const std::string& token) { return interpreter_.evaluate(compileValue(token)); }

bool CtrlEU::checkCondition(const std::string& condition) {
    // The bare condition is wrapped in a dummy conditional so that the script compiler reads it:
    // "int_age>=16" becomes "if(int_age>=16)[x=1;];". Only the condition is evaluated; the body
    // x=1 is never run.
    auto list = compileCommands("if(" + condition + ")[x=1;];", MAX_COMMAND_DEPTH);
    if (list->commands.empty() || list->commands.front().kind != Command::Kind::Conditional) return false;
    return interpreter_.holds(list->commands.front());
}

// "game" and "privacy" are reserved targets, so a popup with either name cannot be reached from
// here.
void CtrlEU::gotoPopup(const std::string& target) {
    if (target == "game") {
        toGame();
    } else if (target == "privacy") {
        toPrivacy();
    } else {
        makePopup(target);
    }
}

void CtrlEU::toGame() {
    // Only a null becomes 1: a script that has set int_callback=0 keeps its 0, and the checked
    // report is then not sent.
    if (getVal("int_callback").isNull()) setVal("int_callback", ScriptValue::ofInt(1));
    saveLevel();
    // The hook runs after the save and before the view closes, so it finds the level already
    // written.
    if (allFormsClosedFun) allFormsClosedFun();
    dispose();
}

// An empty scale only reads the current one.
double CtrlEU::consentButton(std::optional<double> scale) {
    if (scale) btnMainConsent->scaleX = *scale;
    return btnMainConsent->scaleX;
}

void CtrlEU::makeCallbackToServer(bool checkCallBackVar) {
    // Passing false sends the report whatever int_callback holds.
    if (checkCallBackVar) {
        ScriptValue cb = getVal("int_callback");
        if (cb.isNull() || toInteger(cb) != 1) return;
    }
    engine::HttpRequestOptions options;
    options.owner = weak_from_this();
    auto request = engine::run().http().get(
        buildReportUrl(consentServer, dicVal), [this](const engine::HttpResponse&) { onReportDone(); },
        // A failed report leaves int_callback at 1, so the next settling sends it again.
        [](const engine::HttpFailure&) {}, options);
    report_ += engine::HttpRequest::hold(request);
}

void CtrlEU::onReportDone() {
    // Written straight to the table and then saved, so a later run that loads the record does not
    // repeat a delivered report.
    dicVal.setRaw("int_callback", ScriptValue::ofInt(0));
    saveLevel();
}

// ---------------------------------------------------------------------------------------------------
// Head members

bool CtrlEU::setScriptProp(const std::string& name, const ScriptValue& value) {
    // False tells the caller that the name is no property of this object; run logs a path that
    // could not be set.
    if (name == "aspectStageWH") {
        aspectStageWH = toNumber(convertForProperty(ScriptType::Number, value));
    } else if (name == "defaultSettingsData") {
        defaultSettingsData = toText(value).value_or("");
    } else {
        return false;
    }
    return true;
}

bool CtrlEU::getScriptProp(const std::string& name, ScriptValue& out) const {
    if (name == "aspectStageWH") {
        out = ScriptValue::ofNumber(aspectStageWH);
    } else if (name == "defaultSettingsData") {
        out = ScriptValue::ofText(defaultSettingsData);
    } else {
        return false;
    }
    return true;
}

engine::DisplayObjectPtr CtrlEU::scriptMember(const std::string& name) const {
    if (name == "btnMainConsent") return btnMainConsent;
    if (name == "btnMainPrivacy") return btnMainPrivacy;
    if (name == "curPopUp") return curPopUp;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Menu buttons

void CtrlEU::showSettings() {
    // Set before the popup is built, so commands of that build can already read it.
    setVal("int_from_menu", ScriptValue::ofInt(1));
    makePopup("popup_parents_flag");
}

void CtrlEU::toPrivacy() {
    if (showPrivacyFun) {
        showPrivacyFun();
    } else {
        consentLog(std::string(kLogPrefix) + "toPrivacy: no privacy text screen is connected");
    }
}

}  // namespace nimbleton
