#pragma once
// A node of the display tree: transform, opacity, colour, filters, bounds, hit tests and
// display-event propagation. Objects are shared; a container owns its children.
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Geom.h"
#include "engine/events/EventSource.h"

namespace engine {

class DisplayObjectContainer;
class Stage;
class RenderContext;

class DisplayObject : public EventSource, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    std::string name;
    double x = 0, y = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;  // degrees, clockwise
    double alpha = 1;
    bool visible = true;
    bool mouseEnabled = true;
    ColorTransform colorTransform;
    GlowFilter glow;
    // Class name the object was made as (the registry fills it in).
    std::string className;

    DisplayObjectContainer* parent() const { return parent_; }
    Stage* stage() const { return stage_; }
    std::shared_ptr<DisplayObject> self() { return shared_from_this(); }
    // Removes this object from its parent, if any.
    void removeFromParent();

    // Size in the parent's space; setting it scales the object.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    Matrix localMatrix() const;
    // Local space → stage (design area) space.
    Matrix concatenatedMatrix() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;

    // Bounds of this object and its descendants in targetSpace (nullptr: stage space).
    Rect getBounds(const DisplayObject* targetSpace) const;
    // Bounds of this object's own drawing, without children, in its own space.
    virtual Rect selfBounds() const { return {}; }
    // Bounds of self and children in own space.
    virtual Rect contentBounds() const { return selfBounds(); }

    // Stage point over this object: by bounds, or by filled shape when shapeFlag is set.
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;
    // Screen bounding rectangles intersect (the games' overlap rule).
    bool hitTestObject(const DisplayObject& other) const;
    // Point in own space inside own filled shape (children not included).
    virtual bool hitSelf(double lx, double ly) const { return false; }
    // Pointer hit: whether anything of this object is under the stage point, and which object
    // takes the event (nullptr: the nearest ancestor that takes the pointer does).
    struct Hit {
        bool hit = false;
        DisplayObject* target = nullptr;
    };
    virtual Hit pointerHit(double stageX, double stageY);
    // Objects that can be the target of pointer events (containers, text fields). Leaf art hands
    // its hits to its parent.
    virtual bool interactive() const { return false; }

    // Named numeric properties, for tweens and scripts: x, y, scaleX, scaleY, rotation, alpha,
    // width, height. Returns false for an unknown name.
    virtual bool getNumber(const std::string& prop, double& out) const;
    virtual bool setNumber(const std::string& prop, double v);

    using EventSource::dispatchEvent;
    bool dispatchEvent(Event& e) override;
    bool willTrigger(const std::string& type) const override;

    // Drawing: world is local → output pixels; the alpha and colour are already combined.
    virtual void render(RenderContext& ctx, const Matrix& world, const ColorTransform& ct);
    virtual void renderSelf(RenderContext& ctx, const Matrix& world, const ColorTransform& ct) {}

    // Called by the frame loop on each display object in the stage tree, before ENTER_FRAME.
    virtual void advanceFrame() {}
    // Display objects of the tree (depth first) for the frame loop.
    virtual void collect(std::vector<std::shared_ptr<DisplayObject>>& out);

    bool onStage() const { return stage_ != nullptr; }

protected:
    void onListenerAdded(const std::string& type) override;
    virtual void setStage(Stage* s);

private:
    friend class DisplayObjectContainer;
    DisplayObjectContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// Objects that listen to ENTER_FRAME get it every frame, in the tree or not (like the clips of the
// authoring tools this mirrors). The frame loop asks this list.
std::vector<std::shared_ptr<DisplayObject>> enterFrameListeners();

}  // namespace engine
