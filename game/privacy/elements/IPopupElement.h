#pragma once
// An element of a popup: the interpreter disposes it when it clears the popup.
namespace nimbleton {

class IPopupElement {
public:
    virtual ~IPopupElement() = default;
    // Stops the element's own listeners and lets go of its parts.
    virtual void dispose() = 0;
};

}  // namespace nimbleton
