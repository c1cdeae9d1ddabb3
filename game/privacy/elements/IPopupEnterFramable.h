#pragma once
// An element with a per-frame command list, which the interpreter's per-frame pass runs.
#include <string>

#include "game/privacy/elements/IPopupElement.h"

namespace nimbleton {

class IPopupEnterFramable : public IPopupElement {
public:
    virtual const std::string& onEf() const = 0;
    virtual void setOnEf(std::string commands) = 0;
};

}  // namespace nimbleton
