#include "game/privacy/CtrlEU.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/store/SharedRecord.h"
#include "game/privacy/PrivacyClips.h"
#include "game/privacy/PropertyPath.h"
#include "game/privacy/elements/ElementKinds.h"

namespace nimbleton {

CtrlEU* CtrlEU::INS = nullptr;

namespace {

const char* const kPassKey = "CtrlEU.onEnterFrame";
const char* const kConsentKey = "CtrlEU.showSettings";
const char* const kPrivacyKey = "CtrlEU.toPrivacy";
const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

std::pair<int, int> runningScreenSize() {
    if (auto* app = engine::App::current()) {
        return {app->backend().outputWidth(), app->backend().outputHeight()};
    }
    return {static_cast<int>(engine::Stage::DESIGN_WIDTH), static_cast<int>(engine::Stage::DESIGN_HEIGHT)};
}

// Raises a counter for the length of a scope.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

CtrlEU::CtrlEU(bool loadPrev) {
    INS = this;
    if (loadPrev) readRecord();

    // A factory that cannot make a clip leaves the drawn default in its place.
    auto make = [](const char* cls) {
        auto& factory = privacyClipFactory();
        auto mc = factory ? factory(cls) : nullptr;
        return mc ? mc : makeDefaultPrivacyClip(cls);
    };
    btnMainPrivacy = make("BtnMainPrivacy");
    btnMainConsent = make("BtnMainConsent");
    shadow = make("McBgCover");
    btnMainPrivacy->addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(this, kPrivacyKey),
                                     [this](engine::Event&) { toPrivacy(); });
    btnMainConsent->addEventListener(engine::MouseEvent::MOUSE_DOWN, engine::ListenerId(this, kConsentKey),
                                     [this](engine::Event&) { showSettings(); });
    btnMainConsent->scaleX = 0;

    curPopUp = std::make_shared<VelPopup>();
    addChild(curPopUp);
    putElement("this", curPopUp);
}

CtrlEU::~CtrlEU() {
    // The menu buttons live in the settings menu and may outlast the interpreter.
    btnMainPrivacy->removeListenersOf(this);
    btnMainConsent->removeListenersOf(this);
    if (INS == this) INS = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Record

void CtrlEU::readRecord() {
    engine::SharedRecord record(RECORD_NAME);
    const auto& d = record.data;
    if (d.contains("defaultSettingsData")) {
        const auto& s = d["defaultSettingsData"];
        if (s.is_string()) {
            if (!s.get<std::string>().empty()) defaultSettingsData = s.get<std::string>();
        } else {
            engine::log(std::string(kLogPrefix) +
                        "record 'defaultSettingsData' is not a text; the built-in script is kept");
        }
    }
    if (d.contains("level")) dicVal.loadJson(d["level"]);
}

void CtrlEU::writeRecordField(const char* field, const nlohmann::json& value) {
    // Read-modify-write of the whole record, so the other field stays as it was stored.
    engine::SharedRecord record(RECORD_NAME);
    record.data[field] = value;
    if (!record.flush())
        engine::log(std::string(kLogPrefix) + "the record '" + RECORD_NAME + "' was not written");
}

void CtrlEU::saveLevel() { writeRecordField("level", dicVal.toJson()); }

// ---------------------------------------------------------------------------------------------------
// Script level

void CtrlEU::parse(const std::string& text) {
    if (getVal("int_agree").isNull()) {
        defaultSettingsData = text;
        writeRecordField("defaultSettingsData", text);
    }
    parsed_ = true;

    auto cut = text.find("popup_group");
    std::string head = text.substr(0, cut);
    std::string group = cut == std::string::npos ? std::string() : text.substr(cut);

    for (const auto& [name, value] : parsePrm(head)) {
        if (name == "onStart") {
            parseCmdList(value);
        } else if (!setNestedObj(this, name, ScriptValue::ofText(value))) {
            engine::log(std::string(kLogPrefix) + "mainParse: no parameter in element ''->" + group + " " +
                        name);
        }
    }

    screenSizeStretch();
    if (group.size() < 2) return;

    auto blocks = parseObj(group);
    popups_ = blocks.empty() ? NamedTexts{} : parseObj(blocks.front().second);
    if (!getVal("int_agree").isNull()) return;
    if (popups_.empty()) {
        engine::log(std::string(kLogPrefix) + "mainParse: the popup group holds no popup");
        return;
    }
    makePopup(popups_.front().first);
}

void CtrlEU::screenSizeStretch() {
    if (!onStage()) return;
    auto [w, h] = screenSizeFun ? screenSizeFun() : runningScreenSize();
    if (w <= 0 || h <= 0) return;
    double a = static_cast<double>(w) / static_cast<double>(h);
    curPopUp->scaleY *= popupSize;
    curPopUp->scaleX = curPopUp->scaleY * aspectStageWH / a;
    curPopUp->x *= curPopUp->scaleX;
}

bool CtrlEU::takeStep() {
    if (commandDepth_ == 0 && buildDepth_ == 0) {
        steps_ = 0;
        stepsLogged_ = false;
    }
    if (++steps_ <= MAX_STEPS_PER_RUN) return true;
    if (!stepsLogged_) {
        stepsLogged_ = true;
        engine::log(std::string(kLogPrefix) + "the commands of one run take more than " +
                    std::to_string(MAX_STEPS_PER_RUN) + " steps; the rest is skipped");
    }
    return false;
}

void CtrlEU::makePopup(const std::string& name) {
    if (!parsed_) return;
    if (!takeStep()) return;
    if (buildDepth_ >= MAX_POPUP_DEPTH) {
        engine::log(std::string(kLogPrefix) + "makePopup: popups open each other endlessly; '" + name +
                    "' is not built");
        return;
    }
    if (auto* p = parent()) p->addChild(self());
    addChild(shadow);
    addChild(curPopUp);
    startPass();
    removeCurPopup();

    auto body = findBody(popups_, name);
    if (!body) {
        engine::log(std::string(kLogPrefix) + "findBody >> no key in arr " + name);
        return;
    }
    buildPopup(name, *body);
}

void CtrlEU::buildPopup(const std::string& popupName, const std::string& body) {
    DepthGuard guard(buildDepth_);
    const std::uint64_t serial = popupSerial_;
    for (const auto& [elmName, elmBody] : parseObj(body)) {
        // A command of this build (onStart with a goto) replaced the popup: its remaining elements
        // belong to the popup that is gone.
        if (popupSerial_ != serial || !takeStep()) return;
        auto prefix = getPrefix(elmName);
        VelEfPtr elm = prefix ? makeElmClass(*prefix) : nullptr;
        if (!elm) {
            engine::log(std::string(kLogPrefix) + "makeElmClass: no element kind for '" + elmName + "' in '" +
                        popupName + "'; it is left out with its parameters");
            continue;
        }
        elm->name = elmName;
        curPopUp->addChild(elm);
        putElement(elmName, elm);
        for (const auto& [prm, value] : parsePrm(elmBody)) {
            if (popupSerial_ != serial) return;
            if (!setPath(*elm, prm, ScriptValue::ofText(value))) {
                engine::log(std::string(kLogPrefix) + "no parameter in element '" + elmName + "'->" + prm);
            }
        }
    }
}

void CtrlEU::removeCurPopup() {
    ++popupSerial_;
    std::vector<ElementEntry> old;
    old.swap(elements_);
    elementIndex_.clear();
    for (auto& e : old) {
        if (e.name == "this") {
            putElement(e.name, e.obj);
        } else if (auto* pe = dynamic_cast<IPopupElement*>(e.obj.get())) {
            pe->dispose();
        }
    }
    // Elements that a later one of the same name pushed out of the table are on the screen too.
    const auto onScreen = curPopUp->children();
    for (const auto& child : onScreen) {
        if (auto* ef = dynamic_cast<VelEf*>(child.get())) ef->dispose();
    }
    curPopUp->dispose();
}

void CtrlEU::dispose() {
    stopPass();
    removeCurPopup();
    if (shadow->parent()) shadow->removeFromParent();
}

void CtrlEU::popupXY(double px, double py) {
    curPopUp->x = px;
    curPopUp->y = py;
}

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
// Element table and the per-frame pass

void CtrlEU::putElement(const std::string& name, engine::DisplayObjectPtr obj) {
    auto it = elementIndex_.find(name);
    if (it != elementIndex_.end()) {
        elements_[it->second].obj = std::move(obj);
        return;
    }
    elementIndex_.emplace(name, elements_.size());
    elements_.push_back({name, std::move(obj)});
}

engine::DisplayObjectPtr CtrlEU::element(const std::string& name) const {
    auto it = elementIndex_.find(name);
    return it == elementIndex_.end() ? nullptr : elements_[it->second].obj;
}

std::vector<std::string> CtrlEU::elementNames() const {
    std::vector<std::string> out;
    for (const auto& e : elements_) out.push_back(e.name);
    return out;
}

// The one place where the pass meets the engine's frame event.
void CtrlEU::startPass() {
    if (passOn_) return;
    passOn_ = true;
    addEventListener(engine::Event::ENTER_FRAME, engine::ListenerId(this, kPassKey),
                     [this](engine::Event&) { onEnterFrame(); });
}

void CtrlEU::stopPass() {
    passOn_ = false;
    removeEventListener(engine::Event::ENTER_FRAME, engine::ListenerId(this, kPassKey));
}

void CtrlEU::onEnterFrame() {
    if (!passOn_ || inPass_) return;
    inPass_ = true;
    // The commands may clear the table and build another popup (goto) or end the popups: the pass walks
    // a copy, holds each element while its commands run, and stops once the popup it started on is
    // gone. The elements of a new popup run from the next frame on.
    const std::uint64_t serial = popupSerial_;
    std::vector<std::pair<std::string, std::weak_ptr<engine::DisplayObject>>> walk;
    walk.reserve(elements_.size());
    for (const auto& e : elements_) walk.emplace_back(e.name, e.obj);
    for (const auto& [name, weak] : walk) {
        if (popupSerial_ != serial || !passOn_) break;
        auto obj = weak.lock();
        if (!obj || element(name) != obj) continue;
        auto* ef = dynamic_cast<IPopupEnterFramable*>(obj.get());
        if (!ef || ef->onEf().empty()) continue;
        std::string commands = ef->onEf();
        parseCmdList(commands);
    }
    inPass_ = false;
}

// ---------------------------------------------------------------------------------------------------
// Head members

bool CtrlEU::setScriptProp(const std::string& name, const ScriptValue& value) {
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
    setVal("int_from_menu", ScriptValue::ofInt(1));
    makePopup("popup_parents_flag");
}

void CtrlEU::toPrivacy() {
    if (showPrivacyFun) {
        showPrivacyFun();
    } else {
        engine::log(std::string(kLogPrefix) + "toPrivacy: no privacy text screen is connected");
    }
}

}  // namespace nimbleton
