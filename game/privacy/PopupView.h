#pragma once
// The display side of the popups: builds a compiled popup's elements into the popup container over the
// shadow, keeps the element table that the interpreter's commands reach ("this" is the container),
// clears and closes the popup, fits the container to the screen, and drives the per-frame pass while a
// popup is up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentInterpreter.h"
#include "game/privacy/elements/VelPopup.h"

namespace nimbleton {

class PopupView : public ElementTable {
public:
    // Popups that open each other while they are built stop at this depth.
    static constexpr int MAX_POPUP_DEPTH = 8;
    // Elements per popup: real popups hold a few dozen; a script with more builds only these.
    static constexpr std::size_t MAX_ELEMENTS = 500;

    // holder: the interpreter's screen object, which holds the shadow and the container.
    PopupView(engine::Sprite& holder, engine::MovieClipPtr shadow);
    ~PopupView() override;
    void setInterpreter(ConsentInterpreter* interpreter) { interpreter_ = interpreter; }

    VelPopupPtr curPopUp;
    engine::MovieClipPtr shadow;

    // Shows a popup: the holder on top of its parent's children, the shadow under the container, the
    // pass running; the current popup is cleared and the popup's elements are built (none when it is
    // missing: the shadow stays with an empty popup).
    void show(const CompiledPopup* popup);
    void clear();
    // Stops the pass, clears the popup and takes the shadow off the screen.
    void close();
    // The fit of the container to the device screen's proportions and the popup size.
    void stretch(double popupSize, double aspectStageWH, std::pair<int, int> screen);

    void onEnterFrame();
    bool passRunning() const { return passOn_; }
    // A popup that comes up over the game is built and runs at once (its commands, timers and
    // presses as ever), but is first drawn once its pictures are made (a slice of at most
    // prepareBudgetMs a frame, from the next frame on) and the library makes none either, or after
    // MAX_HELD_FRAMES frames at the latest. Popups that replace a shown one are drawn at once.
    static constexpr int MAX_HELD_FRAMES = 20;
    double prepareBudgetMs = 8;
    bool drawingHeld() const;
    engine::DisplayObjectPtr element(const std::string& name) const;
    std::vector<std::string> elementNames() const;
    std::size_t elementsBuilt() const { return elementsBuilt_; }

    // ElementTable
    std::optional<bool> setOn(const std::string& element, const PathParts& path,
                              const ScriptValue& value) override;
    std::optional<ScriptValue> getFrom(const std::string& element, const PathParts& path) const override;
    std::vector<FrameEntry> frameEntries() const override;
    const std::string* frameCommands(const FrameEntry& entry) const override;
    std::uint64_t serial() const override { return serial_; }

private:
    struct Entry {
        std::string name;
        engine::DisplayObjectPtr obj;
    };
    void put(const std::string& name, engine::DisplayObjectPtr obj);
    void build(const CompiledPopup& popup);
    void startPass();
    void stopPass();
    void holdDrawing();
    void releaseDrawing();
    void prepareStep();

    engine::Sprite& holder_;
    ConsentInterpreter* interpreter_ = nullptr;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
    std::uint64_t serial_ = 0;
    int buildDepth_ = 0;
    bool passOn_ = false;
    std::size_t elementsBuilt_ = 0;
    engine::Subscription pass_;
    bool held_ = false;
    int heldFrames_ = 0;
    int quietFrames_ = 0;
    std::uint64_t heldSince_ = 0;
    engine::Subscription prepare_;
    // The shared bitmaps of popup elements, made one a frame while no popup is up.
    std::uint64_t madeIn_ = 0;
    engine::Subscription ahead_;
    void makeAhead();
};

}  // namespace nimbleton
