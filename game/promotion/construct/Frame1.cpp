/*
 * Turns one game's data into a pressable thumb. startLoad puts the picture into the inner sprite
 * pic_, and setSize scales that sprite alone. A release of the press passes through ParentsGateOut
 * before click runs.
 */
#include "game/promotion/construct/Frame1.h"

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "engine/device/Browser.h"
#include "game/leave/ParentsGateOut.h"
#include "game/promotion/VelMora.h"
#include "game/promotion/construct/LoadThumb.h"
#include "game/promotion/utils/Path.h"

namespace nimbleton {

Frame1::Frame1(std::string gid, const std::string&, std::string id, std::string cid, std::string m, int mid,
               double s)
    : game_id(std::move(gid)), udid(std::move(id)), market(std::move(m)), campaign_id(std::move(cid)),
      master_id(mid), size(s) {
    name = "thumb_" + campaign_id + "_" + game_id;
    pic_ = std::make_shared<engine::Sprite>();
    pic_->buttonMode = true;
    // An invisible fill keeps the thumb pressable while its picture is missing.
    pic_->graphics.beginFill(0xFFFFFF, 0.0);
    pic_->graphics.drawRect(0, 0, s > 0 ? s : 140, s > 0 ? s : 140);
    pic_->graphics.endFill();
    addChild(pic_);
    buttonMode = true;
    press_ = listen(engine::MouseEvent::MOUSE_UP, [this](engine::Event&) {
        // The thumb may be removed while the check is open; the weak handle then yields nothing
        // and no click follows.
        std::weak_ptr<engine::DisplayObject> weak = self();
        ParentsGateOut::ask([weak] {
            if (auto t = std::dynamic_pointer_cast<Frame1>(weak.lock())) t->click();
        });
    });
}

void Frame1::startLoad(const std::string& icon) {
    load_ = LoadThumb::load(Path::icon(icon), pic_, false, false, size > 0 ? size : 140, this);
}

// The invisible fill is drawing, not a child, so a child here means LoadThumb has added the
// bitmap.
bool Frame1::pictureArrived() const { return pic_->numChildren() > 0; }

void Frame1::setSize(double s) {
    // Without a size of its own the thumb counts as 140, so setSize(70) scales by 0.5.
    const double base = size > 0 ? size : 140;
    pic_->scaleX = pic_->scaleY = s / base;
}

void Frame1::click() {
    VelMora::DISPACHER().dispatchEvent(VelMora::BANNER_CLICKED);
    int creative = 0;
    // A campaign id that does not start with a number makes stoi throw; the click is then still
    // reported, with creative 0.
    try {
        creative = std::stoi(campaign_id);
    } catch (const std::exception&) {
    }
    VelMora::sendBannerClick(game_id, udid.empty() ? std::nullopt : std::optional<std::string>(udid), creative,
                             master_id);
    engine::run().browser().open(market);
}

}  // namespace nimbleton
