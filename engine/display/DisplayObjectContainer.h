/*
 * Declares a node of the display tree that keeps its children in one ordered vector and overrides
 * the bounds, pointer, drawing, collecting and stage hooks of DisplayObject. Children are held by
 * shared_ptr, so a child taken out lives on while some other handle to it remains. Typed lookup
 * goes through the lookup by name and then checks the type.
 */
#pragma once
// A display object with ordered children; it owns them.
#include "engine/display/DisplayObject.h"

namespace engine {

class DisplayObjectContainer : public DisplayObject {
public:
    ~DisplayObjectContainer() override;

    // When false, a pointer over a child targets this container instead.
    bool mouseChildren = true;

    DisplayObjectPtr addChild(DisplayObjectPtr child);
    DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);
    DisplayObjectPtr removeChild(const DisplayObjectPtr& child);
    DisplayObjectPtr removeChild(DisplayObject* child);
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren();
    DisplayObjectPtr getChildAt(int index) const;
    DisplayObjectPtr getChildByName(const std::string& name) const;
    // Typed lookup: nullptr when absent or of another type.
    template <class T>
    std::shared_ptr<T> child(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }
    // Dotted path lookup ("a.b.c").
    DisplayObjectPtr findPath(const std::string& path) const;
    int getChildIndex(const DisplayObject* child) const;
    void setChildIndex(const DisplayObjectPtr& child, int index);
    void swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b);
    int numChildren() const { return static_cast<int>(children_.size()); }
    bool contains(const DisplayObject* o) const;
    // This is the live list, not a copy: adding or removing a child while looping over it can
    // invalidate the loop's iterators, so copy the vector first if the loop body may change the
    // children.
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    Rect contentBounds() const override;
    Hit pointerHit(double stageX, double stageY) override;
    bool interactive() const override { return true; }
    void render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) override;
    void collect(std::vector<std::shared_ptr<DisplayObject>>& out) override;

protected:
    void setStage(Stage* s) override;

private:
    std::vector<DisplayObjectPtr> children_;
};

using ContainerPtr = std::shared_ptr<DisplayObjectContainer>;

}  // namespace engine
