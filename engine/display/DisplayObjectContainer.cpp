/*
 * Keeps an ordered list of children, where a later index is drawn further to the front, and keeps
 * each child's parent and stage in step with it. Adding and removing send events whose handlers
 * may change the tree again, so the code checks parent and index anew after them. Bounds, drawing,
 * pointer hits and stage changes pass down recursively through the same list. The container holds
 * its children by shared pointer, while they point back with a plain pointer.
 */
#include "engine/display/DisplayObjectContainer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Stage.h"

namespace engine {

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children can outlive the container through other shared pointers, and their plain parent
    // pointer would then dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

DisplayObjectPtr DisplayObjectContainer::addChild(DisplayObjectPtr child) {
    // A child already here is counted in numChildren(), so its last place is one lower: with three
    // children, an own child goes to index 2 and a new one to index 3.
    int index = numChildren() - (child && child->parent_ == this ? 1 : 0);
    return addChildAt(std::move(child), index);
}

DisplayObjectPtr DisplayObjectContainer::addChildAt(DisplayObjectPtr child, int index) {
    if (!child) return nullptr;
    if (child.get() == this) {
        log("[display] a container cannot be its own child");
        return child;
    }
    // Adding an ancestor would close a loop in the tree, and the walks up and down it would not
    // end.
    for (DisplayObject* p = this; p; p = p->parent_) {
        if (p == child.get()) {
            log("[display] cannot add an ancestor as a child: " + child->name);
            return child;
        }
    }
    // A child already here only changes its place; no events are sent.
    if (child->parent_ == this) {
        setChildIndex(child, index);
        return child;
    }
    if (child->parent_) child->parent_->removeChild(child.get());
    // Clamped only after the removal above, since its handlers may have changed the number of
    // children here.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    Event added(Event::ADDED, true);
    child->dispatchEvent(added);
    // An ADDED handler may have moved the child elsewhere, in which case the stage is not this
    // container's to set.
    if (child->parent_ == this && stage()) child->setStage(stage());
    return child;
}

DisplayObjectPtr DisplayObjectContainer::removeChild(const DisplayObjectPtr& child) { return removeChild(child.get()); }

DisplayObjectPtr DisplayObjectContainer::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0) return nullptr;
    return removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    DisplayObjectPtr child = children_[index];
    Event removed(Event::REMOVED, true);
    // Sent while the child is still attached, so the event can travel through its old ancestors.
    child->dispatchEvent(removed);
    // A REMOVED handler may already have moved the child.
    int now = getChildIndex(child.get());
    if (now < 0) return child;
    // Uses the index found after the event, as a handler may have shifted the siblings.
    children_.erase(children_.begin() + now);
    child->parent_ = nullptr;
    // By now the parent is cleared as well, so REMOVED_FROM_STAGE handlers see neither parent nor
    // stage.
    if (child->stage()) child->setStage(nullptr);
    // Removed from inside a callback (its own listener, timer, tween or HTTP notice): it lives until
    // the callback is over, so the handler never runs on a destroyed object.
    run().deferRelease(child);
    return child;
}

void DisplayObjectContainer::removeChildren() {
    while (numChildren() > 0) removeChildAt(numChildren() - 1);
}

DisplayObjectPtr DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index];
}

DisplayObjectPtr DisplayObjectContainer::getChildByName(const std::string& n) const {
    // Names need not be unique; the child with the lowest index wins.
    for (auto& c : children_) {
        if (c->name == n) return c;
    }
    return nullptr;
}

// Follows names separated by dots, one level for each part: "panel.button" finds the child panel,
// then button inside it. An object in the middle that is not a container ends the search with
// nullptr. An empty part is looked up like any other name, so it matches a child whose name is
// empty.
DisplayObjectPtr DisplayObjectContainer::findPath(const std::string& path) const {
    const DisplayObjectContainer* cur = this;
    size_t start = 0;
    DisplayObjectPtr found;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur) return nullptr;
        found = cur->getChildByName(part);
        if (!found) return nullptr;
        if (dot == std::string::npos) return found;
        cur = dynamic_cast<DisplayObjectContainer*>(found.get());
        start = dot + 1;
    }
    return found;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i) {
        if (children_[i].get() == child) return i;
    }
    return -1;
}

void DisplayObjectContainer::setChildIndex(const DisplayObjectPtr& child, int index) {
    int i = getChildIndex(child.get());
    if (i < 0) return;
    index = std::clamp(index, 0, numChildren() - 1);
    if (i == index) return;
    // The reference passed in may be the list's own element, so a copy keeps the object alive
    // across the erase.
    DisplayObjectPtr keep = children_[i];
    children_.erase(children_.begin() + i);
    // The index counts places after the removal: moving A to 2 in A B C D gives B C D, then B C A
    // D.
    children_.insert(children_.begin() + index, keep);
}

void DisplayObjectContainer::swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b) {
    int i = getChildIndex(a.get()), j = getChildIndex(b.get());
    if (i < 0 || j < 0) return;
    std::swap(children_[i], children_[j]);
}

// A container counts as containing itself; a null object gives false.
bool DisplayObjectContainer::contains(const DisplayObject* o) const {
    for (const DisplayObject* p = o; p; p = p->parent()) {
        if (p == this) return true;
    }
    return false;
}

Rect DisplayObjectContainer::contentBounds() const {
    Rect r = selfBounds();
    // Remembers whether r holds anything yet, so that an empty own rectangle at the origin is not
    // merged with the children's.
    bool any = !(r.width == 0 && r.height == 0);
    for (auto& c : children_) {
        Rect cb = c->contentBounds();
        if (cb.width == 0 && cb.height == 0) {
            auto cc = dynamic_cast<const DisplayObjectContainer*>(c.get());
            // Empty leaves and childless containers are skipped, but a container that has children
            // still counts with its position even when their bounds are empty. Hidden children are
            // included, as visibility is not checked.
            if (!cc || cc->numChildren() == 0) continue;
        }
        Rect t = c->localMatrix().applyRect(cb);
        r = any ? r.united(t) : t;
        any = true;
    }
    return r;
}

DisplayObject::Hit DisplayObjectContainer::pointerHit(double sx, double sy) {
    if (!visible) return {};
    // Neither the container nor its children take the pointer: it passes through to what is below.
    if (!mouseEnabled && !mouseChildren) return {};
    DisplayObject* me = mouseEnabled ? this : nullptr;
    // Goes from the last child to the first, the reverse of the drawing order, so the frontmost
    // object answers.
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObjectPtr c = children_[i];  // held while its hit test runs
        Hit h = c->pointerHit(sx, sy);
        if (!h.hit) continue;
        // The container takes the event for a child that names no target, or for every child when
        // mouseChildren is off. If it does not take the pointer itself, me is null and the choice
        // passes to its own parent.
        if (!mouseChildren || !h.target) return {true, me};
        return h;
    }
    Point l = globalToLocal({sx, sy});
    if (hitSelf(l.x, l.y)) return {true, me};
    return {};
}

void DisplayObjectContainer::render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {
    renderSelf(ctx, world, ct);
    // Hold the list: drawing must not be disturbed by objects that change it (it should not).
    for (size_t i = 0; i < children_.size(); ++i) {
        DisplayObject* c = children_[i].get();
        if (!c->visible || c->alpha <= 0) continue;
        Matrix w = world * c->localMatrix();
        // A copy, so that the child's alpha does not build up in its stored transform from frame
        // to frame.
        ColorTransform own = c->colorTransform;
        own.alphaMultiplier *= c->alpha;
        ColorTransform cct = ct * own;
        // A glowing child is rendered twice: first its whole subtree as the glow pass, then
        // normally on top. While a pass is under way, glows further down start no pass of their
        // own; they get it in the normal drawing.
        if (c->glow.enabled && !ctx.glowPass) {
            ctx.glowPass = &c->glow;
            c->render(ctx, w, cct);
            ctx.glowPass = nullptr;
        }
        c->render(ctx, w, cct);
    }
}

void DisplayObjectContainer::collect(std::vector<std::shared_ptr<DisplayObject>>& out) {
    out.push_back(shared_from_this());
    for (auto& c : children_) c->collect(out);
}

void DisplayObjectContainer::setStage(Stage* s) {
    if (stage() == s) return;
    // The container changes first, so its handlers run before its children's. A child added by
    // such a handler gets the stage from addChildAt().
    DisplayObject::setStage(s);
    // Handlers of ADDED_TO_STAGE may change the children: walk a copy.
    auto copy = children_;
    for (auto& c : copy) {
        // Skips children that a handler has moved away since the copy was made.
        if (c->parent() == this) c->setStage(s);
    }
}

}  // namespace engine
