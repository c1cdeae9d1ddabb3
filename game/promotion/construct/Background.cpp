/*
 * Builds one banner background at a fixed design size, loads its picture into a child sprite and
 * reaches other sizes by scaling the whole sprite.
 */
#include "game/promotion/construct/Background.h"

#include "game/promotion/GameInfo.h"
#include "game/promotion/construct/LoadThumb.h"
#include "game/promotion/utils/Path.h"

namespace nimbleton {

Background::Background(const std::string& type, const nlohmann::json& authAnswer) {
    const bool h = type == "horizontal";
    w_ = h ? 780 : 300;
    h_ = h ? 300 : 780;
    outline_ = std::make_shared<engine::Sprite>();
    outline_->graphics.lineStyle(0, 0x000000);
    outline_->graphics.drawRect(0, 0, w_, h_);
    outline_->visible = false;
    addChild(outline_);
    pic_ = std::make_shared<engine::Sprite>();
    addChild(pic_);
    const std::string image = authAnswer.is_object() ? readText(authAnswer, h ? "image_h" : "image_v") : "";
    if (!image.empty()) load_ = LoadThumb::load(Path::icon(image), pic_, true, h);
}

// Scales from the design size: 390 x 150 on a 780 x 300 background gives 0.5 on both axes. Other
// proportions stretch the picture.
void Background::setSize(double width, double height) {
    scaleX = width / w_;
    scaleY = height / h_;
}

}  // namespace nimbleton
