#pragma once
// The more-games list screen: the 1280 x 960 skin pressed to the 1280 x 768 design area, a header
// with the close button, arrows, and 11 row clips made once and recycled two at a time while the list
// scrolls (drag, fling, arrows). A tap on a row asks the grown-ups' check, then runs the list click.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/Bitmap.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "game/promotion/MoreGamesApp.h"

namespace nimbleton {

class MoreGamesViewScreen : public MoreGamesView {
public:
    static constexpr int BTN_H = 128;
    static constexpr int BTN_SCROLL_SPD = 36;
    static constexpr int VISIBLE_BUTTONS_ON_SCREEN = 8;
    static constexpr int POOL = 11;
    static constexpr int LOADING_FRAMES = 20;
    static constexpr double SKIN_WIDTH = 1280, SKIN_HEIGHT = 960;

    explicit MoreGamesViewScreen(MoreGamesApp& app);
    ~MoreGamesViewScreen() override;

    void redraw(const std::vector<std::string>& viewList) override;
    void show(engine::DisplayObject* screen) override;
    bool visible() const override;
    void setVisible(bool on) override;

    // At most this many rows are kept as pictures (a row is about 1000 x 100 pixels).
    static constexpr std::size_t MAX_ROW_PICTURES = 40;

    struct Row {
        engine::MovieClipPtr mc;
        int index = 0;
        std::shared_ptr<GameInfo> rec;
        std::shared_ptr<engine::Bitmap> icon;
        // The row as one picture (a child of mc), shown instead of mc's other parts once the
        // game's icon is there.
        std::shared_ptr<engine::Sprite> pic;
        std::shared_ptr<engine::Bitmap> picBitmap;
    };

    // For tests and the player: the skin, the rows container and the pool (top to bottom).
    const engine::MovieClipPtr& skin() const { return skin_; }
    const std::shared_ptr<engine::Sprite>& container() const { return cont_; }
    const Row& row(int poolPosition) const { return rows_[std::size_t(order_[std::size_t(poolPosition)])]; }
    int glbTop() const { return glbTop_; }
    double shiftY() const { return shiftY_; }
    double speedY() const { return speedY_; }
    bool scrolling() const { return scrolling_; }
    int loadingFrame() const { return loadingFrame_; }
    // How many row clips this view has made (always POOL).
    int rowsMade() const { return rowsMade_; }
    // Rows drawn into a picture so far, and the pictures kept.
    int rowPicturesDrawn() const { return rowPicturesDrawn_; }
    std::size_t rowPicturesKept() const { return pictures_.size(); }
    // Whether the row at a pool position shows as its picture.
    bool showsPicture(int poolPosition) const { return row(poolPosition).pic->visible; }

    // One frame of the list (runs from the clock's tick while the list is visible).
    void update();

private:
    void drawRow(Row& r);
    // Shows the row as its game's picture (drawn now, or kept from before); false when the row stays
    // live (no icon yet: the loading circle turns).
    bool showPicture(Row& r, bool drawn);
    // Shows the row's own parts instead of its picture.
    void setLive(Row& r);
    void moveStep(double d);
    void recycleBottomToTop();
    void recycleTopToBottom();
    void screenPress();
    void screenRelease();
    void tap(Row& r, engine::Event& e);
    int count() const { return int(list_.size()); }

    MoreGamesApp& app_;
    std::vector<std::string> list_;
    engine::MovieClipPtr skin_;
    std::shared_ptr<engine::Sprite> holder_, cont_;
    std::array<Row, POOL> rows_;
    std::array<int, POOL> order_{};
    double shiftY_ = 4 * BTN_H;
    int glbTop_ = 0;
    bool press_ = false, pressLast_ = false, scrolling_ = false;
    double speedY_ = 0, speedYMax_ = 0, mYLast_ = 0, scrollSpeedEnterFrame_ = 0;
    Row* objHit_ = nullptr;
    int loadingFrame_ = 1;
    int rowsMade_ = 0;
    std::weak_ptr<engine::DisplayObject> screen_;
    // Pictures already wrapped for display, by the picture they show: a recycled row reuses them.
    std::map<const engine::Raster*, engine::BitmapDataPtr> shown_;
    // Each game's row as one picture: a frame draws one copy per row instead of its card, icon,
    // title, badge and button, and a recycled row takes its game's picture without drawing again.
    struct RowPicture {
        std::weak_ptr<GameInfo> rec;
        const engine::Raster* icon = nullptr;
        const void* language = nullptr;  // the labels' language when it was drawn
        std::string title;
        bool featured = false;
        engine::BitmapDataPtr data;
        double x = 0, y = 0;
    };
    std::map<const GameInfo*, RowPicture> pictures_;
    int rowPicturesDrawn_ = 0;
    engine::Subscriptions subs_, screenSubs_;
    engine::Subscription tick_;
};

}  // namespace nimbleton
