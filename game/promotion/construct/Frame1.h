#pragma once
// One thumb of the promotion banner: a game's picture that opens its store page. A press shows the
// grown-ups' check first; after it the click is reported and the store page opens.
#include <memory>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/Sprite.h"

namespace nimbleton {

class Frame1 : public engine::Sprite {
public:
    Frame1(std::string game_id, const std::string& icon, std::string udid, std::string campaign_id,
           std::string market, int master_id, double size);
    // Starts the picture's load (needs the thumb to be held by a shared pointer).
    void startLoad(const std::string& icon);

    std::string game_id, udid, market, campaign_id;
    int master_id = 0;
    double size = 0;

    // Shows the picture at s x s.
    void setSize(double s);
    // The click after the check: "bannerClicked", the report, the store page.
    void click();
    bool pictureArrived() const;

private:
    std::shared_ptr<engine::Sprite> pic_;
    engine::Subscription load_, press_;
};

using Frame1Ptr = std::shared_ptr<Frame1>;

}  // namespace nimbleton
