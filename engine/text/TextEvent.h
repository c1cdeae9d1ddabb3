#pragma once
// Events of text fields: "link" when a link's characters are clicked.
#include <string>

#include "engine/events/Event.h"

namespace engine {

class TextEvent : public Event {
public:
    TextEvent(std::string type, std::string text, bool bubbles = true, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable), text(std::move(text)) {}
    // For "link": the link's address without an "event:" prefix.
    std::string text;

    static constexpr const char* LINK = "link";
};

}  // namespace engine
