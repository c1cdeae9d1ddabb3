#pragma once
// The root of the display tree: the 1280 × 768 design area. It routes the pointer and keys.
#include <functional>
#include <memory>

#include "engine/core/DesignArea.h"
#include "engine/display/DisplayObjectContainer.h"

namespace engine {

class Stage : public DisplayObjectContainer {
public:
    static constexpr double DESIGN_WIDTH = design::WIDTH;
    static constexpr double DESIGN_HEIGHT = design::HEIGHT;

    Stage();
    ~Stage() override;
    static std::shared_ptr<Stage> create();

    double stageWidth() const { return DESIGN_WIDTH; }
    double stageHeight() const { return DESIGN_HEIGHT; }
    int frameRate = 30;
    // Current pointer in design units.
    double mouseX = 0, mouseY = 0;
    bool pointerDown() const { return pressed_ != nullptr; }

    // Pointer input in design units (backends map window pixels first).
    void pointerDown(double x, double y);
    void pointerMove(double x, double y);
    void pointerUp(double x, double y);
    // A key press goes to the stage's key listeners by priority; returns true when none of them
    // prevented the default.
    bool keyDown(int keyCode);
    bool keyUp(int keyCode);

    // The object the pointer went down on (target of the press), if any.
    DisplayObjectPtr pressedObject() const { return pressed_; }
    DisplayObjectPtr objectUnderPointer(double x, double y);

private:
    DisplayObjectPtr pressed_;
    std::weak_ptr<DisplayObject> over_;
    void updateOver(double x, double y);
};

using StagePtr = std::shared_ptr<Stage>;

}  // namespace engine
