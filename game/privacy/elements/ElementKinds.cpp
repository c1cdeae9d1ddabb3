/*
 * Maps a name prefix to a function that builds the matching popup element. makeElmClass walks the
 * table in order and calls the function of the first exact match.
 */
#include "game/privacy/elements/ElementKinds.h"

#include "game/privacy/elements/VelAge20Btn.h"
#include "game/privacy/elements/VelAge9Btn.h"
#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelParentsTask.h"
#include "game/privacy/elements/VelPicture.h"
#include "game/privacy/elements/VelScroll.h"
#include "game/privacy/elements/VelText.h"
#include "game/privacy/elements/VelVector.h"

namespace nimbleton {

namespace {
// Gives every kind a plain function of one signature, so that its address fits the table; the new
// element is returned as a pointer to the base VelEf.
template <class T>
VelEfPtr make() {
    return std::make_shared<T>();
}
}  // namespace

const std::vector<ElementKind>& elementKinds() {
    static const std::vector<ElementKind> kinds = {
        {"ctrl", &make<VelEf>},
        {"pic", &make<VelPicture>},
        {"vec", &make<VelVector>},
        {"txt", &make<VelText>},
        {"btn", &make<VelButton>},
        {"scroll", &make<VelScroll>},
        {"prtask", &make<VelParentsTask>},
        {"agebtns9", &make<VelAge9Btn>},
        {"agebtns20", &make<VelAge20Btn>},
    };
    return kinds;
}

VelEfPtr makeElmClass(const std::string& prefix) {
    for (const auto& k : elementKinds()) {
        if (prefix == k.prefix) return k.make();
    }
    return nullptr;
}

}  // namespace nimbleton
