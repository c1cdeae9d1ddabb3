#include "game/privacy/PopupView.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "game/privacy/ConsentLog.h"
#include "game/privacy/PopupPreparation.h"
#include "game/privacy/PropertyPath.h"
#include "game/privacy/elements/ElementKinds.h"
#include "game/privacy/elements/VelPicBase.h"

namespace nimbleton {

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

std::string shortName(const std::string& s) { return engine::printableForLog(s, 80); }

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

PopupView::PopupView(engine::Sprite& holder, engine::MovieClipPtr shadowClip)
    : shadow(std::move(shadowClip)), holder_(holder) {
    curPopUp = std::make_shared<VelPopup>();
    holder_.addChild(curPopUp);
    put("this", curPopUp);
    madeIn_ = engine::run().clock().frameCount();
    ahead_ = engine::run().clock().tick([this] { makeAhead(); });
}

void PopupView::makeAhead() {
    // From the second frame on, in frames without a popup: a start has its own work to do first.
    if (engine::run().clock().frameCount() < madeIn_ + 2 || shadow->parent()) return;
    if (VelPicBase::INS().makeOneAhead()) ahead_.reset();
}

PopupView::~PopupView() = default;

void PopupView::put(const std::string& name, engine::DisplayObjectPtr obj) {
    if (auto it = index_.find(name); it != index_.end()) {
        entries_[it->second].obj = std::move(obj);
        return;
    }
    index_.emplace(name, entries_.size());
    entries_.push_back({name, std::move(obj)});
}

engine::DisplayObjectPtr PopupView::element(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : entries_[it->second].obj;
}

std::vector<std::string> PopupView::elementNames() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

void PopupView::show(const CompiledPopup* popup) {
    if (buildDepth_ >= MAX_POPUP_DEPTH) {
        consentLog(std::string(kLogPrefix) + "makePopup: popups open each other endlessly; '" +
                   shortName(popup ? popup->name : std::string()) + "' is not built");
        return;
    }
    // Whether the popups come up now over the game, or this one replaces one that is shown.
    const bool comingUp = !shadow->parent();
    if (auto* p = holder_.parent()) p->addChild(holder_.self());
    holder_.addChild(shadow);
    holder_.addChild(curPopUp);
    startPass();
    clear();
    if (interpreter_) interpreter_->resume();
    if (popup) build(*popup);
    if (comingUp) holdDrawing();
}

void PopupView::holdDrawing() {
    // Without a running app nothing is drawn, and nothing needs to wait; nor when a command of the
    // build closed the popups again.
    if (!engine::App::current() || !holder_.onStage() || !shadow->parent()) return;
    if (!PopupPreparation::pending(holder_, PopupPreparation::outputMatrix(holder_))) return;
    held_ = true;
    heldFrames_ = 0;
    quietFrames_ = 0;
    heldSince_ = engine::run().clock().frameCount();
    prepare_ = engine::run().clock().tick([this] { prepareStep(); });
}

bool PopupView::drawingHeld() const {
    if (!held_) return false;
    // Bounded by the frames themselves too, should the per-frame call be lost with its clock.
    const std::uint64_t now = engine::run().clock().frameCount();
    return now >= heldSince_ && now <= heldSince_ + MAX_HELD_FRAMES + 1;
}

void PopupView::releaseDrawing() {
    held_ = false;
    prepare_.reset();
}

void PopupView::prepareStep() {
    // The frame that built the popup has done its share.
    if (engine::run().clock().frameCount() == heldSince_) return;
    const engine::Matrix world = PopupPreparation::outputMatrix(holder_);
    const bool pending = PopupPreparation::pending(holder_, world);
    // The first drawing redraws the whole screen: it comes in a frame that makes no pictures, neither
    // this popup's nor the library's for what comes next. Found with nothing left to make, the next
    // frame is that frame (this one may have had a last slice of either).
    quietFrames_ = pending || engine::run().library().preparing() ? 0 : quietFrames_ + 1;
    if (++heldFrames_ > MAX_HELD_FRAMES || !holder_.onStage() || quietFrames_ >= 2) {
        releaseDrawing();
        return;
    }
    if (pending) PopupPreparation::slice(holder_, world, prepareBudgetMs);
}

void PopupView::build(const CompiledPopup& popup) {
    DepthGuard guard(buildDepth_);
    const std::uint64_t serial = serial_;
    for (const auto& spec : popup.elements) {
        // A command of this build (onStart with a goto) replaced the popup: its remaining elements
        // belong to the popup that is gone.
        if (serial_ != serial || (interpreter_ && !interpreter_->takeStep())) return;
        VelEfPtr elm = spec.prefix ? makeElmClass(*spec.prefix) : nullptr;
        if (!elm) {
            consentLog(std::string(kLogPrefix) + "makeElmClass: no element kind for '" +
                       shortName(spec.name) + "' in '" + shortName(popup.name) +
                       "'; it is left out with its parameters");
            continue;
        }
        elm->name = spec.name;
        curPopUp->addChild(elm);
        put(spec.name, elm);
        ++elementsBuilt_;
        for (const auto& prm : spec.params) {
            if (serial_ != serial) return;
            if (!setPath(*elm, prm.path, prm.value)) {
                consentLog(std::string(kLogPrefix) + "no parameter in element '" + shortName(spec.name) +
                           "'->" + shortName(prm.name));
            }
        }
    }
}

void PopupView::clear() {
    ++serial_;
    std::vector<Entry> old;
    old.swap(entries_);
    index_.clear();
    for (auto& e : old) {
        if (e.name == "this") {
            put(e.name, e.obj);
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

void PopupView::close() {
    releaseDrawing();
    stopPass();
    clear();
    if (shadow->parent()) shadow->removeFromParent();
}

void PopupView::stretch(double popupSize, double aspectStageWH, std::pair<int, int> screen) {
    auto [w, h] = screen;
    if (w <= 0 || h <= 0) return;
    const double a = static_cast<double>(w) / static_cast<double>(h);
    curPopUp->scaleY *= popupSize;
    curPopUp->scaleX = curPopUp->scaleY * aspectStageWH / a;
    curPopUp->x *= curPopUp->scaleX;
}

// The one place where the pass meets the engine's frame event.
void PopupView::startPass() {
    if (passOn_) return;
    passOn_ = true;
    pass_ = holder_.listen(engine::Event::ENTER_FRAME, [this](engine::Event&) { onEnterFrame(); });
}

void PopupView::stopPass() {
    passOn_ = false;
    pass_.reset();
}

void PopupView::onEnterFrame() {
    if (passOn_ && interpreter_) interpreter_->runFrame();
}

std::optional<bool> PopupView::setOn(const std::string& name, const PathParts& path,
                                     const ScriptValue& value) {
    // Held while the path is set: "onStart" runs commands that may clear the popup of this element.
    engine::DisplayObjectPtr target = element(name);
    if (!target) return std::nullopt;
    return setPath(*target, path, value);
}

std::optional<ScriptValue> PopupView::getFrom(const std::string& name, const PathParts& path) const {
    engine::DisplayObjectPtr target = element(name);
    if (!target) return std::nullopt;
    return getPath(*target, path);
}

std::vector<ElementTable::FrameEntry> PopupView::frameEntries() const {
    std::vector<FrameEntry> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) {
        if (dynamic_cast<const IPopupEnterFramable*>(e.obj.get())) out.push_back({e.name, e.obj});
    }
    return out;
}

const std::string* PopupView::frameCommands(const FrameEntry& entry) const {
    auto it = index_.find(entry.element);
    if (it == index_.end() || entries_[it->second].obj != entry.keep) return nullptr;
    auto* ef = dynamic_cast<const IPopupEnterFramable*>(entries_[it->second].obj.get());
    return ef ? &ef->onEf() : nullptr;
}

}  // namespace nimbleton
