#pragma once
// The web link to the maker's site, and the two drawn clips that open it: the maker's icon and the
// branded intro clip.
#include <string>

#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

// The site's address with the campaign of this game: "?utm_source=" + the content's domain +
// "&utm_medium=game&utm_campaign=" + "Orbello - Nimbleton", joined as they are.
std::string webLinkUrl();
// Opens the web link in the browser window named "blank".
void openWebLink();

// The maker's icon: a press opens the web link.
class PigIco : public engine::LibraryClip {
public:
    void construct() override;
    void btnLinkHandler(engine::Event& e);

private:
    engine::Subscription press_;
};

}  // namespace nimbleton
