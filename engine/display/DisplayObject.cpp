/*
 * Places display objects in their parents' and the stage's space, tests them for hits, and carries
 * events along the chain of parents. Matrices are computed afresh from the public fields on each
 * call, so a changed field takes effect at once. Containers set parent_ and call setStage(), which
 * tells the object's own listeners when it enters or leaves a stage. Objects with ENTER_FRAME
 * listeners are also kept in a weak list that belongs to the run, apart from the tree.
 */
#include "engine/display/DisplayObject.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Run.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Stage.h"

namespace engine {

namespace {
struct FrameListeners {
    std::vector<std::weak_ptr<DisplayObject>> list;
};
std::vector<std::weak_ptr<DisplayObject>>& frameListeners() { return run().state<FrameListeners>().list; }
}  // namespace

// The shared pointers returned keep the objects alive while the caller goes through them. The same
// pass compacts the weak list, dropping objects that are gone or no longer listen; adding a
// listener again puts an object back through onListenerAdded().
std::vector<std::shared_ptr<DisplayObject>> enterFrameListeners() {
    auto& list = frameListeners();
    std::vector<std::shared_ptr<DisplayObject>> out;
    out.reserve(list.size());
    auto keep = list.begin();
    for (auto& w : list) {
        auto p = w.lock();
        if (p && p->hasEventListener(Event::ENTER_FRAME)) {
            out.push_back(p);
            *keep++ = w;
        }
    }
    list.erase(keep, list.end());
    return out;
}

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

void DisplayObject::onListenerAdded(const std::string& type) {
    if (type != Event::ENTER_FRAME) return;
    auto& list = frameListeners();
    for (auto& w : list) {
        // Already listed: a second entry would make the object appear twice in each frame's list.
        if (w.lock().get() == this) return;
    }
    // weak_from_this is empty for objects not owned by a shared_ptr; those cannot tick.
    auto w = weak_from_this();
    // The same is true while a constructor runs, because the owning pointer is attached only
    // afterwards. A frame listener added there does not list the object.
    if (!w.expired()) list.push_back(w);
}

void DisplayObject::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

Matrix DisplayObject::localMatrix() const {
    // The rightmost matrix applies first: scale, then rotate, then move. With scaleX 2, rotation
    // 90 and x 10, the point (1, 0) goes to (2, 0), then (0, 2), then (10, 2).
    return Matrix::translate(x, y) * Matrix::rotateDeg(rotation) * Matrix::scale(scaleX, scaleY);
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = localMatrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        // The stage's own matrix is left out for its descendants, so the result is in design-area
        // units.
        if (dynamic_cast<const Stage*>(p)) break;
        m = p->localMatrix() * m;
    }
    return m;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }
Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverted().apply(p); }

Rect DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    Rect local = contentBounds();
    if (targetSpace == this) return local;
    Matrix toTarget = concatenatedMatrix();
    // Goes from own space to stage space, then back down into the target's space.
    if (targetSpace) toTarget = targetSpace->concatenatedMatrix().inverted() * toTarget;
    // With nothing drawn, the result is a rectangle of no size at the mapped position.
    if (local.width == 0 && local.height == 0) {
        Point p = toTarget.apply({local.x, local.y});
        return {p.x, p.y, 0, 0};
    }
    return toTarget.applyRect(local);
}

double DisplayObject::width() const { return localMatrix().applyRect(contentBounds()).width; }
double DisplayObject::height() const { return localMatrix().applyRect(contentBounds()).height; }

void DisplayObject::setWidth(double w) {
    Rect b = contentBounds();
    // Content without width cannot be stretched, so the scale stays as it is. Otherwise the new
    // scale replaces the old one, as contentBounds() is measured before scaling: content 50 wide
    // set to 100 gives scaleX 2.
    if (b.width <= 0) return;
    scaleX = w / b.width;
}

void DisplayObject::setHeight(double h) {
    Rect b = contentBounds();
    if (b.height <= 0) return;
    scaleY = h / b.height;
}

bool DisplayObject::hitTestPoint(double sx, double sy, bool shapeFlag) const {
    if (!shapeFlag) return getBounds(nullptr).contains(sx, sy);
    // Shape test: self and every visible descendant.
    std::vector<const DisplayObject*> stack{this};
    while (!stack.empty()) {
        const DisplayObject* o = stack.back();
        stack.pop_back();
        // A hidden object takes its whole subtree out of the test. The bounds test above does not
        // look at visibility.
        if (!o->visible) continue;
        Point l = o->globalToLocal({sx, sy});
        if (o->hitSelf(l.x, l.y)) return true;
        if (auto c = dynamic_cast<const DisplayObjectContainer*>(o)) {
            for (auto& ch : c->children()) stack.push_back(ch.get());
        }
    }
    return false;
}

bool DisplayObject::hitTestObject(const DisplayObject& other) const {
    return getBounds(nullptr).intersects(other.getBounds(nullptr));
}

DisplayObject::Hit DisplayObject::pointerHit(double sx, double sy) {
    if (!visible) return {};
    Point l = globalToLocal({sx, sy});
    if (!hitSelf(l.x, l.y)) return {};
    // With the pointer disabled this still reports a hit, only without a target, so a parent can
    // take the event instead of it falling through to objects below.
    return {true, interactive() && mouseEnabled ? this : nullptr};
}

bool DisplayObject::getNumber(const std::string& p, double& out) const {
    if (p == "x") out = x;
    else if (p == "y") out = y;
    else if (p == "scaleX") out = scaleX;
    else if (p == "scaleY") out = scaleY;
    else if (p == "rotation") out = rotation;
    else if (p == "alpha") out = alpha;
    else if (p == "width") out = width();
    else if (p == "height") out = height();
    else return false;
    return true;
}

bool DisplayObject::setNumber(const std::string& p, double v) {
    if (p == "x") x = v;
    else if (p == "y") y = v;
    else if (p == "scaleX") scaleX = v;
    else if (p == "scaleY") scaleY = v;
    else if (p == "rotation") rotation = v;
    else if (p == "alpha") alpha = v;
    else if (p == "width") setWidth(v);
    else if (p == "height") setHeight(v);
    else return false;
    return true;
}

// Runs the capturing phase from the outermost ancestor inwards, then the target, then the bubbling
// phase outwards if the event bubbles. The path is fixed before the first handler runs, so moving
// objects in a handler does not change who is called. Returns false when a handler prevented the
// default.
bool DisplayObject::dispatchEvent(Event& e) {
    // The path is held by shared pointers so a handler may remove or drop any object on it.
    std::vector<std::shared_ptr<DisplayObject>> path;
    for (DisplayObjectContainer* p = parent_; p; p = p->parent()) {
        auto sp = p->weak_from_this().lock();
        // An ancestor that no shared pointer owns ends the path; it and those above it do not see
        // the event.
        if (!sp) break;
        path.push_back(sp);
    }
    auto selfHold = weak_from_this().lock();
    CallbackScope scope;
    e.target = this;
    e.phase = EventPhase::Capturing;
    // The path is stored nearest parent first, for example {panel, stage}, so it is walked
    // backwards here and forwards when bubbling.
    for (auto it = path.rbegin(); it != path.rend() && !e.propagationStopped(); ++it) {
        (*it)->invokeListeners(e, true);
    }
    if (!e.propagationStopped()) {
        e.phase = EventPhase::AtTarget;
        invokeListeners(e, false);
    }
    if (e.bubbles) {
        e.phase = EventPhase::Bubbling;
        for (auto& p : path) {
            if (e.propagationStopped()) break;
            p->invokeListeners(e, false);
        }
    }
    return !e.isDefaultPrevented();
}

bool DisplayObject::willTrigger(const std::string& type) const {
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (o->hasEventListener(type)) return true;
    }
    return false;
}

void DisplayObject::render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    renderSelf(ctx, world, ct);
}

// shared_from_this() throws for an object that no shared pointer owns, so such an object must not
// be collected.
void DisplayObject::collect(std::vector<std::shared_ptr<DisplayObject>>& out) { out.push_back(shared_from_this()); }

void DisplayObject::setStage(Stage* s) {
    if (stage_ == s) return;
    bool wasOn = stage_ != nullptr;
    // Set before the event goes out, so handlers already see the new stage, or none after removal.
    // A direct change from one stage to another sends neither event.
    stage_ = s;
    if (s && !wasOn) {
        Event e(Event::ADDED_TO_STAGE);
        // The base class version is called on purpose to skip the path through the ancestors: only
        // this object's own listeners hear it.
        EventSource::dispatchEvent(e);
    } else if (!s && wasOn) {
        Event e(Event::REMOVED_FROM_STAGE);
        EventSource::dispatchEvent(e);
    }
}

}  // namespace engine
