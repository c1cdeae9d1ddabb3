#pragma once
// Presses: the one pointer event the shell and its screens react to (the finger going down), with
// the hand cursor on what can be pressed.
#include <functional>
#include <memory>
#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/display/Sprite.h"
#include "engine/events/Event.h"

namespace nimbleton::press {

inline constexpr const char* EVENT = engine::MouseEvent::MOUSE_DOWN;

inline void on(engine::DisplayObject& target, const void* owner, const std::string& key,
               std::function<void(engine::Event&)> fn) {
    if (auto* s = dynamic_cast<engine::Sprite*>(&target)) s->buttonMode = true;
    target.addEventListener(EVENT, {owner, key}, std::move(fn));
}

inline void on(const std::shared_ptr<engine::DisplayObject>& target, const void* owner,
               const std::string& key, std::function<void(engine::Event&)> fn) {
    if (target) on(*target, owner, key, std::move(fn));
}

inline void off(const std::shared_ptr<engine::DisplayObject>& target, const void* owner,
                const std::string& key) {
    if (target) target->removeEventListener(EVENT, {owner, key});
}

}  // namespace nimbleton::press
