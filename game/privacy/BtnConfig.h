#pragma once
// The settings button group that a screen of the game carries in one corner: a menu with the privacy
// button and, once a script has switched it on, the consent button (both owned by the interpreter).
// It finds its screen quarter, snaps into that corner, takes the two buttons over from the group
// before it, and leaves its host when the host shows another frame or leaves the screen.
#include <functional>
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/Geom.h"
#include "engine/library/Library.h"

namespace nimbleton {

// The controller's settings for the group.
struct BtnConfigSettings {
    bool magnetCorner = false;  // btnConfigMagnetCorner
    double size = 1;            // btnConfigSize
    int border = 5;             // btnConfigBorder
};

class BtnConfig : public engine::LibraryClip {
public:
    // Where the groups of this run read the controller's settings; the controller's defaults while it
    // is empty.
    static std::function<BtnConfigSettings()>& settingsSource();
    static BtnConfigSettings settings();

    // 1 top left, 2 top right, 3 bottom right, 4 bottom left, from a position in the design area. A
    // position on a middle line, or one of an object that is not on the screen, gives 1.
    static int quarterOf(engine::Point screenPos, bool onScreen);

    ~BtnConfig() override;

    // The art's children 0 and 1.
    engine::MovieClipPtr menu;
    engine::MovieClipPtr btnConfig;
    int quarter = 1;

    void construct() override;
    // A press on the gear: shows or hides the menu.
    void clix();
    bool watching() const { return watching_; }
    bool setUp() const { return setUp_; }
    // The clip that received the group, and the frame it showed then.
    engine::DisplayObjectContainer* host() const { return host_; }
    int hostFrame() const { return hostFrame_; }

private:
    void setUpOnScreen();
    void place(const BtnConfigSettings& s);
    void takeOver(const char* slotName, const engine::DisplayObjectPtr& button);
    void watch();
    void stopWatching();
    // The object that sits in the host: the BtnConfigMc around this group, or the group itself.
    engine::DisplayObjectPtr groupObject();

    engine::Subscriptions listeners_;
    engine::Subscription watch_;
    bool setUp_ = false;
    bool watching_ = false;
    engine::DisplayObjectContainer* host_ = nullptr;
    std::weak_ptr<engine::DisplayObject> hostRef_;
    int hostFrame_ = 0;
};

// Registers BtnConfigMc and BtnConfig with the clip library (their symbols are in
// assets/library/privacy_settings.json).
void registerSettingsButtonClasses();

}  // namespace nimbleton
