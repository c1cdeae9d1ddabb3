#pragma once
// Presses: the one pointer event the shell and its screens react to (the finger going down), with
// the hand cursor on what can be pressed. The press is heard while the returned handle is kept.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObject.h"
#include "engine/display/Sprite.h"
#include "engine/events/Event.h"

namespace nimbleton::press {

inline constexpr const char* EVENT = engine::MouseEvent::MOUSE_DOWN;

inline engine::Subscription on(engine::DisplayObject& target, std::function<void(engine::Event&)> fn) {
    if (auto* s = dynamic_cast<engine::Sprite*>(&target)) s->buttonMode = true;
    return target.listen(EVENT, std::move(fn));
}

inline engine::Subscription on(const std::shared_ptr<engine::DisplayObject>& target,
                               std::function<void(engine::Event&)> fn) {
    if (!target) return {};
    return on(*target, std::move(fn));
}

}  // namespace nimbleton::press
