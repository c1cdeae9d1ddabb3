#pragma once
// The popup container: the element "this" of every popup; the current popup's elements are its children.
#include <memory>

#include "engine/display/Sprite.h"
#include "game/privacy/IScriptObject.h"
#include "game/privacy/elements/IPopupElement.h"

namespace nimbleton {

class VelPopup : public engine::Sprite, public IPopupElement, public IScriptObject {
public:
    // Removes all children, from the last to the first.
    void dispose() override;
};

using VelPopupPtr = std::shared_ptr<VelPopup>;

}  // namespace nimbleton
