/*
 * Turns a placed clip into an area for the promotion banner: its drawn size picks a horizontal or
 * vertical reference layout, whose values are scaled to that size before the banner is shown.
 * Entering the tree and calling show() run the same measuring. The first entry also files the
 * holder under its parent's name, in a per-run registry that getInstance() reads.
 */
#include "game/promotion/construct/Velmora.h"

#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "game/promotion/VelMora.h"

namespace nimbleton {

namespace {

// Holders by the instance name of the clip they were placed in.
struct HolderRegistry {
    // Weak, so the registry keeps no holder alive; a later holder under the same parent name
    // replaces the entry.
    std::map<std::string, std::weak_ptr<Velmora>> byParent;
};

struct Constant {
    const char* name;
    double value;
};
constexpr Constant kLayout[] = {
    {"v_b_w", 300}, {"v_b_h", 780}, {"v_c_x", 18},  {"v_c_y", 28},  {"v_c_w", 264},
    {"v_c_h", 742}, {"v_t_s", 242}, {"h_b_w", 780}, {"h_b_h", 300}, {"h_c_x", 20},
    {"h_c_y", 20},  {"h_c_w", 742}, {"h_c_h", 264}, {"h_t_s", 242},
};

}  // namespace

double Velmora::layoutConstant(const std::string& name) {
    for (const auto& c : kLayout)
        if (name == c.name) return c.value;
    return 0;
}

std::shared_ptr<Velmora> Velmora::getInstance(const engine::DisplayObject* parent) {
    if (!parent) return nullptr;
    auto& reg = engine::run().state<HolderRegistry>().byParent;
    auto it = reg.find(parent->name);
    // An entry whose holder is gone also gives nullptr, through lock().
    return it == reg.end() ? nullptr : it->second.lock();
}

void Velmora::hide() {
    try {
        VelMora::hide();
    } catch (const std::exception&) {
    }
}

void Velmora::construct() {
    subs_ += listen(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) { enteredTree(); });
    // Leaving the tree takes the banner down (with the more-games list, as every hide does).
    subs_ += listen(engine::Event::REMOVED_FROM_STAGE, [](engine::Event&) { hide(); });
    // A holder already on stage has missed the event, so it is shown here.
    if (onStage()) enteredTree();
}

void Velmora::enteredTree() {
    measureAndShow();
    if (registered_) return;
    registered_ = true;
    if (auto* p = parent())
        engine::run().state<HolderRegistry>().byParent[p->name] = std::static_pointer_cast<Velmora>(self());
}

void Velmora::show() { measureAndShow(); }

void Velmora::measureAndShow() {
    // The size as drawn, with the holder's own scale; the button carries it (the banner inside the
    // holder is not part of it).
    auto btn = child<engine::DisplayObject>(BUTTON);
    // Measured before the scale goes back to 1, or the holder's scaling would be lost. The button
    // then takes over the full size, so a repeated showing finds the same w and h.
    const double w = btn ? btn->width() * scaleX : width(), h = btn ? btn->height() * scaleY : height();
    scaleX = scaleY = 1;
    if (btn) {
        btn->setWidth(w);
        btn->setHeight(h);
        btn->visible = false;
    }
    // A square counts as vertical. The first letter is the prefix of the constants: 390 x 150 is
    // horizontal, so rw and rh are 0.5 and the container is 371 x 132 at 10, 10 with a thumb of
    // 121.
    const std::string type = w > h ? "horizontal" : "vertical";
    const std::string p(1, type[0]);
    const double bw = layoutConstant(p + "_b_w"), bh = layoutConstant(p + "_b_h");
    const double rw = bw > 0 ? w / bw : 0, rh = bh > 0 ? h / bh : 0;
    shown_ = {type,
              w,
              h,
              std::floor(layoutConstant(p + "_c_x") * rw),
              std::floor(layoutConstant(p + "_c_y") * rh),
              std::floor(layoutConstant(p + "_c_w") * rw),
              std::floor(layoutConstant(p + "_c_h") * rh),
              std::floor(layoutConstant(p + "_t_s") * rh)};
    VelMora::show(type, 0, 0, w, h, this, shown_.cont_x, shown_.cont_y, shown_.cont_width, shown_.cont_height,
                  shown_.thumb_size);
}

void Velmora::setVisible(bool on) {
    engine::log(std::string("[velmora] set visible ") + (on ? "true" : "false"));
    visible = on;
}

}  // namespace nimbleton
