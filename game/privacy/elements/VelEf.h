#pragma once
// The base of every popup element, and the element of kind "ctrl": no picture of its own, only the
// command texts a script gives it (onStart, onPress, onEf) and the flag `clicked`.
#include <memory>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/Sprite.h"
#include "game/privacy/IScriptObject.h"
#include "game/privacy/ScriptMembers.h"
#include "game/privacy/elements/IPopupEnterFramable.h"

namespace nimbleton {

// What an element is to the display and to scripts before any member of its own.
class VelElement : public engine::Sprite, public IPopupEnterFramable, public IScriptObject {};

class VelEf : public Scripted<VelEf, VelElement> {
public:
    VelEf();
    ~VelEf() override;

    // True from the first press on.
    bool clicked = false;
    // The command list that each press runs.
    std::string onPress;

    const std::string& onEf() const override { return onEf_; }
    void setOnEf(std::string commands) override { onEf_ = std::move(commands); }
    // Runs the commands at once.
    void setOnStart(const std::string& commands);

    // What a pointer going down on the element, or on anything inside it, does.
    void press();

    // Stops listening for presses. A kind does its own work first, then calls this.
    void dispose() override;
    bool disposed() const { return disposed_; }

    // clicked (Boolean), onStart (write), onPress (text), onEf (text).
    static const ScriptMembers<VelEf>& scriptMembers();

protected:
    // Handles of the element's own listeners; dispose() drops them.
    engine::Subscriptions listeners_;

private:
    std::string onEf_;
    bool disposed_ = false;
};

using VelEfPtr = std::shared_ptr<VelEf>;

}  // namespace nimbleton
