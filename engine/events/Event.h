/*
 * Carries the data of one notification from its source to its listeners.
 * EventSource::dispatchEvent sets target and phase, invokeListeners sets currentTarget and hands
 * the same object to one handler after another, so what a handler writes is seen by the next.
 * Handlers answer through three flags, which the dispatching code reads back once they return.
 * Mouse and keyboard events add their own data and fix whether they bubble and can be cancelled.
 */
#pragma once
// Named notifications; display events travel capture → target → bubble.
#include <string>

namespace engine {

class EventSource;

enum class EventPhase { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

class Event {
public:
    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}
    virtual ~Event() = default;

    std::string type;
    bool bubbles;
    bool cancelable;
    EventPhase phase = EventPhase::None;
    // Plain pointers that own nothing: the event does not keep its source alive. target is where
    // the event was sent, currentTarget the source whose listeners are running now.
    EventSource* target = nullptr;
    EventSource* currentTarget = nullptr;

    void stopPropagation() { propagationStopped_ = true; }
    // Sets both flags: invokeListeners checks the immediate one after each handler and skips the
    // remaining listeners of the same source.
    void stopImmediatePropagation() {
        propagationStopped_ = true;
        immediateStopped_ = true;
    }
    // Without cancelable this does nothing, and dispatchEvent still returns true.
    void preventDefault() {
        if (cancelable) defaultPrevented_ = true;
    }
    bool isDefaultPrevented() const { return defaultPrevented_; }
    bool propagationStopped() const { return propagationStopped_; }
    bool immediateStopped() const { return immediateStopped_; }
    // Lets a source reuse an event object for another dispatch.
    void resetFlags() {
        // target and currentTarget keep their old values until the next dispatch writes them.
        propagationStopped_ = immediateStopped_ = defaultPrevented_ = false;
        phase = EventPhase::None;
    }

    // Common names.
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* ADDED = "added";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* ACTIVATE = "activate";      // app back in the foreground
    static constexpr const char* DEACTIVATE = "deactivate";  // app went to the background
    static constexpr const char* EXITING = "exiting";
    static constexpr const char* NETWORK_CHANGE = "networkChange";
    static constexpr const char* TIMER = "timer";
    static constexpr const char* TIMER_COMPLETE = "timerComplete";
    static constexpr const char* SOUND_COMPLETE = "soundComplete";

private:
    bool propagationStopped_ = false;
    bool immediateStopped_ = false;
    bool defaultPrevented_ = false;
};

class MouseEvent : public Event {
public:
    // Passes false for cancelable, so preventDefault has no effect on a mouse event made here.
    MouseEvent(std::string type, double stageX, double stageY, bool bubbles = true)
        : Event(std::move(type), bubbles, false), stageX(stageX), stageY(stageY) {}
    double stageX, stageY;
    double localX = 0, localY = 0;  // in currentTarget's space, updated per listener
    EventSource* relatedObject = nullptr;

    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";
    static constexpr const char* CLICK = "click";
};

// Key codes of the keys the app cares about (values as on Android where they exist).
namespace Keys {
constexpr int BACK = 0x01000016;
constexpr int MENU = 0x01000012;
constexpr int SEARCH = 0x0100001F;
constexpr int ENTER = 13;
constexpr int ESCAPE = 27;
constexpr int SPACE = 32;
}  // namespace Keys

class KeyboardEvent : public Event {
public:
    // Cancelable, so a handler can make dispatchEvent return false for a key.
    KeyboardEvent(std::string type, int keyCode) : Event(std::move(type), true, true), keyCode(keyCode) {}
    int keyCode;
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";
};

}  // namespace engine
