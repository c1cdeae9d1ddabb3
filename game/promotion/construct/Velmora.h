#pragma once
// The banner holder a designer places on a screen: its hidden button velmora_btn only carries the
// size. When the holder enters the display tree it shows the promotion banner in its own area, with
// the inner layout scaled from the 780 x 300 (horizontal) or 300 x 780 (vertical) reference; leaving
// the tree takes the banner down. (The device bridge of the same name is extension::Velmora.)
#include <memory>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/library/Library.h"

namespace nimbleton {

class Velmora : public engine::LibraryClip {
public:
    static constexpr const char* BUTTON = "velmora_btn";

    // A layout constant by its name: "h" or "v" and a suffix ("_b_w", "_b_h", "_c_x", "_c_y", "_c_w",
    // "_c_h", "_t_s"); 0 for a name that is not one.
    static double layoutConstant(const std::string& name);

    // The holder registered under the parent clip's instance name, or nullptr.
    static std::shared_ptr<Velmora> getInstance(const engine::DisplayObject* parent);
    // Removes the banner (whatever goes wrong on the way is ignored).
    static void hide();

    void construct() override;
    // Shows this holder's banner again (measured anew; not registered again).
    void show();
    // "[velmora] set visible true|false" on the console, then the value.
    void setVisible(bool on);

    // What the last showing asked for (type, container area, thumb size), for tests and the player.
    struct Shown {
        std::string type;
        double width = 0, height = 0, cont_x = 0, cont_y = 0, cont_width = 0, cont_height = 0, thumb_size = 0;
    };
    const Shown& shown() const { return shown_; }

private:
    void enteredTree();
    void measureAndShow();

    bool registered_ = false;
    Shown shown_;
    engine::Subscriptions subs_;
};

}  // namespace nimbleton
