#pragma once
// The screen of level 4, the decoration screen: the healed pet is dressed from an item panel (an
// outfit in `cloth`, a head piece `ts` and a neck piece `wj`), the pieces are dragged into place
// and sized and turned with the palette `tools`; the show button puts the pet on the show
// background, where the picture can be saved as a JPEG file or printed, the more-games list opened
// and the game played again from the cover. No countdown: the screen cannot be won or lost.
#include <string>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/Bitmap.h"
#include "engine/display/MovieClip.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class Game4 : public ScreenClip {
public:
    Game4();
    ~Game4() override;

    // The last Game4 made.
    static engine::RunValue<Game4*> instanse;

    static constexpr int PICTURE_WIDTH = 1280;
    static constexpr int PICTURE_HEIGHT = 768;
    static constexpr int JPEG_QUALITY = 80;
    static constexpr const char* PICTURE_NAME = "Nimbleton.jpg";
    static constexpr double SCALE_MAX = 2;
    static constexpr double SCALE_MIN = 0.5;
    static constexpr double SCALE_STEP = 0.1;
    static constexpr double TURN_STEP = 10;
    // The palette shows this far below the pointer.
    static constexpr double TOOLS_BELOW = 50;

    // The art of the piece the palette works on, and the item last pressed in the panel.
    engine::MovieClipPtr currentTarget;
    engine::MovieClipPtr mouseAim;
    // Where ts and wj are drawn; a newly chosen piece starts there.
    engine::Point tsRest, wjRest;

    void init() override;
    void dispose();

    // What the design area shows of bg and everything inside it, the pet included, on an opaque
    // white picture of 1280 × 768 pixels, whatever the window's size.
    engine::BitmapDataPtr picture();
    // The picture as the bytes of a baseline JPEG at quality 80 (empty when it cannot be encoded).
    std::vector<std::uint8_t> pictureJpeg();
    void savePicture();
    void printPicture();

    bool showMode() const { return showMode_; }
    bool disposed() const { return disposed_; }

    // Named children (nullptr when missing).
    engine::MovieClipPtr bg() const { return child<engine::MovieClip>("bg"); }
    engine::MovieClipPtr pets() const;
    engine::MovieClipPtr pet() const;
    engine::MovieClipPtr cloth() const { return petPart("cloth"); }
    engine::MovieClipPtr ts() const { return petPart("ts"); }
    engine::MovieClipPtr wj() const { return petPart("wj"); }
    engine::MovieClipPtr toolBox() const { return child<engine::MovieClip>("toolBox"); }
    engine::MovieClipPtr box() const;
    engine::MovieClipPtr con() const;
    engine::MovieClipPtr bts() const { return child<engine::MovieClip>("bts"); }
    engine::MovieClipPtr tools() const { return tools_; }

private:
    void onAdded();
    void onTab(engine::Event& e);
    void onItem(engine::Event& e);
    void onPage(int step);
    void onPieceDown(const engine::MovieClipPtr& piece);
    void onPieceUp(const engine::MovieClipPtr& piece, engine::Event& e);
    void onPalette(engine::Event& e);
    void onBottom(engine::Event& e);
    void choose(const std::string& kind, int number);
    void reset();
    void show();
    void petsOntoShow();
    void hideTools();
    void showToolsAt(double stageX, double stageY);
    void subscribeDragging();
    engine::MovieClipPtr petPart(const std::string& name) const;

    engine::MovieClipPtr tools_;
    engine::Subscriptions subs_;
    engine::Subscriptions dragging_;
    engine::Subscription itemRelease_;
    engine::Subscription showLater_;
    engine::Subscription saving_;
    engine::Subscription printing_;
    engine::Point aimHome_;
    bool showMode_ = false;
    bool disposed_ = false;
};

}  // namespace nimbleton
