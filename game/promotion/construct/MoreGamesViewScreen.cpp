/*
 * Scrolls a game list of arbitrary length with a fixed pool of row clips. The constructor builds
 * the skin, rows and listeners once; show finds the screen, and setVisible attaches the skin and
 * starts the tick. From there update turns drags, flings and arrows into a speed, moveStep shifts
 * the container, and the recycle methods carry two rows from one end to the other. order_ maps
 * pool positions to entries of rows_, and glbTop_ is the list index at the top position. drawRow
 * fills a row from its game, and showPicture replaces its parts with one cached picture when it
 * can.
 */
#include "game/promotion/construct/MoreGamesViewScreen.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/text/TextField.h"
#include "engine/time/Clock.h"
#include "game/code/Press.h"
#include "game/leave/ParentsGateOut.h"
#include "game/localization/LocVELMORA.h"
#include "game/promotion/VelMora.h"

namespace nimbleton {

using engine::Event;
using engine::MouseEvent;

namespace {
template <class T>
std::shared_ptr<T> part(const engine::DisplayObjectPtr& parent, const char* name) {
    auto c = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(parent);
    return c ? c->child<T>(name) : nullptr;
}
}  // namespace

MoreGamesViewScreen::MoreGamesViewScreen(MoreGamesApp& app) : app_(app) {
    skin_ = engine::run().library().createAs<engine::MovieClip>("McMoreGamesAppSkin");
    if (!skin_) {
        engine::log("[VelMora] the art \"McMoreGamesAppSkin\" is not in the library");
        // An empty clip stands in for missing art, so skin_ is not null and the code below can use
        // it unchecked.
        skin_ = std::make_shared<engine::MovieClip>();
    }
    skin_->name = "moreGamesApp";
    skin_->stop();
    // Hidden until shown: rows are drawn into pictures only while the list is on show.
    skin_->visible = false;
    // An invisible fill over the whole skin catches presses between the rows (drags start anywhere).
    auto catcher = std::make_shared<engine::Sprite>();
    catcher->graphics.beginFill(0xFFFFFF, 0.0);
    catcher->graphics.drawRect(0, 0, SKIN_WIDTH, SKIN_HEIGHT);
    catcher->graphics.endFill();
    // Above the skin's first child and below the rest; std::min keeps the index in range for an
    // empty skin.
    skin_->addChildAt(catcher, std::min(1, skin_->numChildren()));
    holder_ = std::make_shared<engine::Sprite>();
    holder_->y = -2 * BTN_H - 12;
    skin_->addChildAt(holder_, std::min(2, skin_->numChildren()));
    cont_ = std::make_shared<engine::Sprite>();
    // With the holder at -268 and this at 384, the first row starts at 116 on the skin.
    cont_->y = 3 * BTN_H;
    holder_->addChild(cont_);
    shiftY_ = 4 * BTN_H;
    glbTop_ = 0;

    auto& loc = LocVELMORA::INS();
    for (int j = 0; j < POOL; ++j) {
        Row& r = rows_[std::size_t(j)];
        order_[std::size_t(j)] = j;
        r.mc = engine::run().library().createAs<engine::MovieClip>("McMoreGamesAppBtn");
        if (!r.mc) r.mc = std::make_shared<engine::MovieClip>();
        ++rowsMade_;
        r.mc->stop();
        r.mc->name = "row" + std::to_string(j);
        r.mc->y = j * BTN_H;
        r.index = j;
        r.icon = std::make_shared<engine::Bitmap>();
        r.icon->name = "icon";
        r.icon->mouseEnabled = false;
        if (auto install = part<engine::DisplayObjectContainer>(r.mc, "btnInstall")) {
            install->mouseChildren = false;
            if (auto t = install->child<engine::TextField>("txt"))
                loc.locText(t, LocVELMORA::IDS_TR_INSTALL, 1, true, LocalizationVel::CASE_UP);
        }
        if (auto f = part<engine::DisplayObjectContainer>(r.mc, "featured")) {
            f->mouseChildren = false;
            if (auto t = f->child<engine::TextField>("txt"))
                loc.locText(t, LocVELMORA::IDS_TR_NEW, 1, true, LocalizationVel::CASE_UP);
        }
        if (auto t = r.mc->child<engine::TextField>("txtTitle")) t->mouseEnabled = false;
        if (auto c = r.mc->child<engine::MovieClip>("loadingCircle")) c->mouseEnabled = false;
        cont_->addChild(r.mc);
        r.pic = std::make_shared<engine::Sprite>();
        r.pic->name = "picture";
        r.pic->visible = false;
        r.picBitmap = std::make_shared<engine::Bitmap>();
        r.picBitmap->smoothing = false;
        // Drawn at the design area's pixels, so a frame copies it without scaling.
        r.picBitmap->scaleX = SKIN_WIDTH / engine::Stage::DESIGN_WIDTH;
        // 960 / 768 is 1.25, which the skin's own scaleY of 0.8 cancels.
        r.picBitmap->scaleY = SKIN_HEIGHT / engine::Stage::DESIGN_HEIGHT;
        r.pic->addChild(r.picBitmap);
        r.mc->addChild(r.pic);
        // The row under the press is remembered so that tap can refuse a release over another row.
        // Holding its address is sound because rows_ is a fixed array.
        subs_ += r.mc->listen(MouseEvent::MOUSE_DOWN, [this, &r](Event&) { objHit_ = &r; });
        subs_ += r.mc->listen(MouseEvent::MOUSE_UP, [this, &r](Event& e) { tap(r, e); });
        // The list is still empty here, so this just hides the row.
        drawRow(r);
    }
    if (auto head = skin_->child<engine::DisplayObjectContainer>("mcHead")) {
        if (auto t = head->child<engine::TextField>("txt"))
            loc.locText(t, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
        if (auto close = head->child<engine::DisplayObject>("btnClose")) {
            if (auto s = std::dynamic_pointer_cast<engine::Sprite>(close)) s->buttonMode = true;
            subs_ += close->listen(MouseEvent::MOUSE_UP, [this](Event&) { app_.hide(); });
        }
    }
    // The speed stays set, and update applies it on each tick, until screenRelease or tap puts it
    // back to 0.
    auto arrow = [this](const char* name, double speed) {
        if (auto b = skin_->child<engine::DisplayObject>(name))
            subs_ += press::on(b, [this, speed](Event& e) {
                scrollSpeedEnterFrame_ = speed;
                e.stopPropagation();
            });
    };
    arrow("btnUp", -BTN_SCROLL_SPD);
    arrow("btnDown", BTN_SCROLL_SPD);
}

MoreGamesViewScreen::~MoreGamesViewScreen() {
    // The listeners hold this view and its rows, so they go first, in case someone else still
    // holds the skin.
    subs_.clear();
    screenSubs_.clear();
    if (skin_) skin_->removeFromParent();
}

// Fills a row for its index. An index past the list or a game without a record hides the row; a
// kept picture settles it at once; otherwise the live parts are set, and the picture is made from
// them when the icon is there and the list is on show.
void MoreGamesViewScreen::drawRow(Row& r) {
    auto& mc = *r.mc;
    auto title = mc.child<engine::TextField>("txtTitle");
    auto featured = mc.child<engine::DisplayObject>("featured");
    auto ico = mc.child<engine::DisplayObjectContainer>("ico");
    auto skeleton = ico ? ico->child<engine::DisplayObject>("skeleton") : nullptr;
    auto circle = mc.child<engine::MovieClip>("loadingCircle");
    if (r.index >= count()) {
        mc.visible = false;
        r.rec.reset();
        if (title) title->setText("");
        return;
    }
    r.rec = app_.getGameInfo(r.index);
    if (!r.rec) {
        mc.visible = false;
        return;
    }
    mc.visible = true;
    // Only a kept picture will do here: the live parts still hold the row's previous game and must
    // not be drawn yet.
    if (showPicture(r, false)) return;
    // Turns the row's parts on together, so the featured, skeleton and circle choices have to come
    // after it.
    setLive(r);
    // The server's title is shown as plain text.
    if (title) title->setText(r.rec->title);
    if (featured) featured->visible = r.rec->featured != 0;
    if (skeleton) skeleton->visible = true;
    if (circle) circle->visible = true;
    r.icon->removeFromParent();
    if (r.rec->icon_loaded && r.rec->icon_bmp && ico) {
        auto& data = shown_[r.rec->icon_bmp.get()];
        if (!data || data->raster() != r.rec->icon_bmp)
            data = std::make_shared<engine::BitmapData>(r.rec->icon_bmp);
        r.icon->bitmapData = data;
        r.icon->smoothing = true;
        const double w = skeleton ? skeleton->width() : 92, h = skeleton ? skeleton->height() : 92;
        r.icon->x = skeleton ? skeleton->x : 0;
        r.icon->y = skeleton ? skeleton->y : 0;
        // Stretched to the skeleton's box in each direction: a picture 184 wide in a box 92 wide
        // gets 0.5. The test avoids dividing by an empty picture's size.
        r.icon->scaleX = data->width() > 0 ? w / data->width() : 1;
        r.icon->scaleY = data->height() > 0 ? h / data->height() : 1;
        ico->addChild(r.icon);
        if (skeleton) skeleton->visible = false;
        if (circle) circle->visible = false;
    }
    // A hidden list keeps its rows live: the pictures (about 400 KB a row) are made when it shows.
    if (skin_->visible) showPicture(r, true);
}

void MoreGamesViewScreen::setLive(Row& r) {
    for (int i = 0; i < r.mc->numChildren(); ++i) {
        auto c = r.mc->getChildAt(i);
        // The parts whose look depends on the game are set again by drawRow.
        c->visible = c != r.pic;
    }
}

// Returns true when the row now shows its picture. The cache is keyed by the record's address, so
// the weak pointer is compared as well: a new record could sit at a freed address. A changed icon,
// title, badge or language makes the entry stale, and it is then drawn again in place.
bool MoreGamesViewScreen::showPicture(Row& r, bool draw) {
    const auto& rec = r.rec;
    if (!rec || !rec->icon_loaded || !rec->icon_bmp) return false;
    const void* language = LocVELMORA::INS().currentLanguage();
    auto it = pictures_.find(rec.get());
    const bool kept = it != pictures_.end() && it->second.rec.lock() == rec &&
                      it->second.icon == rec->icon_bmp.get() && it->second.title == rec->title &&
                      it->second.featured == (rec->featured != 0) && it->second.language == language &&
                      it->second.data;
    if (!kept) {
        // The live row was brought up to date by the caller first.
        if (!draw) return false;
        if (it == pictures_.end() && pictures_.size() >= MAX_ROW_PICTURES) {
            // Room for this one: a game no row shows now goes.
            for (auto e = pictures_.begin(); e != pictures_.end(); ++e) {
                // The 11 rows use at most 11 entries, so a full cache of 40 has one to give up.
                // The loop must stop after the erase, which invalidates its iterator.
                bool inUse = false;
                for (const auto& other : rows_) inUse = inUse || (other.rec && other.rec.get() == e->first);
                if (!inUse) {
                    pictures_.erase(e);
                    break;
                }
            }
            if (pictures_.size() >= MAX_ROW_PICTURES) return false;
        }
        RowPicture& p = pictures_[rec.get()];
        const double sx = engine::Stage::DESIGN_WIDTH / SKIN_WIDTH,
                     sy = engine::Stage::DESIGN_HEIGHT / SKIN_HEIGHT;
        // Measured without the last picture (it would count in the row's size).
        r.picBitmap->bitmapData = nullptr;
        const engine::Rect b = r.mc->getBounds(r.mc.get());
        // Size in design pixels with one to spare: a row of 1000 x 100 gives 1001 x 81. Empty
        // bounds give 1 and are refused below.
        const int w = int(std::ceil(b.width * sx)) + 1, h = int(std::ceil(b.height * sy)) + 1;
        if (w <= 1 || h <= 1) return false;
        // A bitmap of the same size is reused, but wiped first, or the old drawing would show
        // through the transparent parts.
        if (!p.data || p.data->width() != w || p.data->height() != h)
            p.data = engine::BitmapData::create(w, h, true, 0);
        else
            p.data->eraseRect({0, 0, double(w), double(h)});
        // The shift brings the row's top left corner to pixel 0, 0; p.x and p.y keep that corner
        // so the picture can be put back in the same place.
        p.data->draw(*r.mc, engine::Matrix::translate(-b.x * sx, -b.y * sy) * engine::Matrix::scale(sx, sy));
        p.data->raster()->noteOpacity();
        p.rec = rec;
        p.icon = rec->icon_bmp.get();
        p.language = language;
        p.title = rec->title;
        p.featured = rec->featured != 0;
        p.x = b.x;
        p.y = b.y;
        ++rowPicturesDrawn_;
        it = pictures_.find(rec.get());
    }
    const RowPicture& p = it->second;
    r.picBitmap->bitmapData = p.data;
    r.pic->x = p.x;
    r.pic->y = p.y;
    // The parts are hidden after the drawing, since they had to be visible to get into the
    // picture.
    for (int i = 0; i < r.mc->numChildren(); ++i) {
        auto c = r.mc->getChildAt(i);
        c->visible = c == r.pic;
    }
    return true;
}

// Rows keep their indices and the container its place, so a new list does not jump back to the
// top.
void MoreGamesViewScreen::redraw(const std::vector<std::string>& viewList) {
    list_ = viewList;
    for (auto& r : rows_) drawRow(r);
}

// Listens on the whole stage when there is one, so a release away from the rows still ends a drag.
// Old listeners are cleared first, so showing twice does not double them.
void MoreGamesViewScreen::show(engine::DisplayObject* display) {
    engine::DisplayObject* screen = display && display->stage() ? display->stage() : display;
    // Without a display object the list opens over the whole app.
    if (!screen)
        if (auto* app = engine::App::current()) screen = &app->stage();
    if (screen) {
        screenSubs_.clear();
        screen_ = screen->self();
        screenSubs_ += screen->listen(MouseEvent::MOUSE_DOWN, [this](Event&) { screenPress(); });
        screenSubs_ += screen->listen(MouseEvent::MOUSE_UP, [this](Event&) { screenRelease(); });
    }
    setVisible(true);
}

bool MoreGamesViewScreen::visible() const { return skin_->parent() != nullptr; }

void MoreGamesViewScreen::setVisible(bool on) {
    auto screen = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(screen_.lock());
    if (on && screen) {
        skin_->x = 0;
        // Has to be set before the rows are drawn, as drawRow makes pictures only for a visible
        // skin.
        skin_->visible = true;
        LocVELMORA::INS().loadCookiesOrUseOSlangOrSetDefault();
        // Rows kept as pictures of another language are drawn again.
        for (auto& r : rows_) drawRow(r);
        skin_->scaleX = engine::Stage::DESIGN_WIDTH / SKIN_WIDTH;
        skin_->scaleY = engine::Stage::DESIGN_HEIGHT / SKIN_HEIGHT;
        screen->addChild(skin_);
        tick_ = engine::run().clock().tick([this] { update(); });
    } else if (!on && screen) {
        skin_->visible = false;
        skin_->x = 5000;
        skin_->removeFromParent();
        tick_.reset();
        // The rows' pictures go with the list: the game's own screens need the memory.
        for (auto& r : rows_) {
            // The bitmap shares ownership of the picture, so clearing the map alone would not free
            // it.
            r.picBitmap->bitmapData = nullptr;
            if (r.pic->visible) setLive(r);
        }
        pictures_.clear();
    }
    speedY_ = 0;
    press_ = false;
}

// A tap needs press and release on the same row with no scrolling between. The early return lets
// the release travel on to screenRelease; a real tap stops it, and so resets the same state
// itself.
void MoreGamesViewScreen::tap(Row& r, Event& e) {
    if (objHit_ != &r || scrolling_ || !r.rec) return;
    // Copied because the row may be given another game before the check is answered.
    auto rec = r.rec;
    ParentsGateOut::ask([this, rec] { app_.click(*rec); });
    scrollSpeedEnterFrame_ = 0;
    press_ = false;
    scrolling_ = false;
    e.stopPropagation();
}

void MoreGamesViewScreen::screenPress() {
    if (press_) return;
    press_ = true;
    // Starts the drag from the press point; an older position would make the first update jump.
    if (auto* s = skin_->stage()) mYLast_ = std::floor(s->mouseY);
    speedYMax_ = 0;
}

// pressLast_ is left alone: update needs it to see the release and start the fling.
void MoreGamesViewScreen::screenRelease() {
    scrollSpeedEnterFrame_ = 0;
    press_ = false;
    scrolling_ = false;
}

void MoreGamesViewScreen::update() {
    if (!visible()) return;
    const int n = count();
    // An arrow's 36 is damped below in the same tick, so the list moves trunc(36 * 0.9) = 32 per
    // tick while it is held.
    if (scrollSpeedEnterFrame_ != 0) speedY_ = scrollSpeedEnterFrame_;
    const bool arrows = n > VISIBLE_BUTTONS_ON_SCREEN;
    // The arrows show only where there is way to go. For 20 games the down arrow goes at -1254.4,
    // a little before the end at -1333.
    if (auto up = skin_->child<engine::DisplayObject>("btnUp")) up->visible = arrows && cont_->y < 3 * BTN_H;
    if (auto down = skin_->child<engine::DisplayObject>("btnDown"))
        down->visible = arrows && cont_->y > -BTN_H * (n - POOL + 2) + 153.6;

    if (++loadingFrame_ >= LOADING_FRAMES) loadingFrame_ = 1;
    for (auto& r : rows_)
        if (auto c = r.mc->child<engine::MovieClip>("loadingCircle"); c && c->visible)
            c->gotoAndStop(loadingFrame_);

    const double y = skin_->stage() ? std::floor(skin_->stage()->mouseY) : mYLast_;
    if (press_) {
        // Moving the pointer up gives a positive speed, which moveStep takes off the container's
        // y, so the rows follow the pointer.
        speedY_ = mYLast_ - y;
        mYLast_ = y;
        if (std::abs(speedY_) > std::abs(speedYMax_)) speedYMax_ = speedY_;
    } else {
        speedY_ *= 0.9;
    }
    // The fling starts from the strongest recent movement, halved per tick. After a tick of 40 and
    // one at rest, a release starts at 10, and the 0.9 above then slows it until it falls below 1.
    if (pressLast_ && !press_) speedY_ = speedYMax_;
    pressLast_ = press_;
    speedYMax_ *= 0.5;
    // More than 3 in one tick counts as scrolling, so a small tremble of the finger still makes a
    // tap.
    if (press_ && std::abs(speedY_) > 3) scrolling_ = true;
    if (std::abs(speedY_) < 1) return;
    const double s = speedY_ < 0 ? -1 : 1, m = std::abs(speedY_);
    // Split because moveStep recycles one pair of rows per call at most: a speed of 300 becomes
    // two steps of 128 and one of 44.
    const int whole = int(m / BTN_H);
    for (int i = 0; i < whole; ++i) moveStep(BTN_H * s);
    moveStep(std::trunc(s * (m - BTN_H * whole)));
}

// shiftY_ follows the container's movement but is set back by two rows at each recycling, so it
// tells when the next pair is due while cont_->y runs on.
void MoreGamesViewScreen::moveStep(double d) {
    const int n = count();
    cont_->y -= d;
    shiftY_ -= d;
    if (n <= POOL) {
        // The end of a short list: its last row's top at 831 on the skin. A list too short to reach
        // that stays at the top instead of jumping down.
        const int b = VISIBLE_BUTTONS_ON_SCREEN - n;
        // For 10 games b is -2 and bottom is -53. For 5 games it would be 587, so the cap of 384,
        // the starting position, holds the list at the top.
        const double bottom = std::min<double>((b + 1) * BTN_H + 75, 3 * BTN_H);
        if (shiftY_ < bottom - BTN_H) {
            shiftY_ = bottom - BTN_H;
            cont_->y = bottom;
        }
    }
    if (shiftY_ < -2 * BTN_H) {
        recycleTopToBottom();
        shiftY_ += 2 * BTN_H;
    } else if (shiftY_ > 2 * BTN_H) {
        recycleBottomToTop();
        shiftY_ -= 2 * BTN_H;
    }
}

void MoreGamesViewScreen::recycleBottomToTop() {
    if (glbTop_ <= 0) {
        // At the top of the list the container is held at its start. moveStep then takes two rows
        // off shiftY_, which leaves it right at the limit, so a further move up lands here again.
        cont_->y = 3 * BTN_H;
        shiftY_ = 4 * BTN_H;
        return;
    }
    // The last pool position becomes the first, and its clip jumps 11 rows up inside the
    // container. The container itself does not move, so the rows in view stay put. glbTop_ changes
    // by two from 0, so it cannot pass below it.
    for (int k = 0; k < 2; ++k) {
        --glbTop_;
        std::rotate(order_.rbegin(), order_.rbegin() + 1, order_.rend());
        Row& r = rows_[std::size_t(order_[0])];
        r.mc->y -= POOL * BTN_H;
        r.index = glbTop_;
        drawRow(r);
    }
}

void MoreGamesViewScreen::recycleTopToBottom() {
    const int n = count();
    if (POOL + glbTop_ >= n) {
        // The two rows that moveStep adds bring this to -2 * BTN_H, right at the limit, so a
        // further move down is checked against the bottom again.
        shiftY_ = -4 * BTN_H;
        const double bottom = -BTN_H * (n - POOL + 2) + 75;
        if (cont_->y < bottom) cont_->y = bottom;
        return;
    }
    // With 14 games glbTop_ goes 0, 2, 4 and then stops. The last position then has index 14, past
    // the list, and drawRow hides it.
    for (int k = 0; k < 2; ++k) {
        ++glbTop_;
        std::rotate(order_.begin(), order_.begin() + 1, order_.end());
        Row& r = rows_[std::size_t(order_[POOL - 1])];
        r.mc->y += POOL * BTN_H;
        r.index = glbTop_ + POOL - 1;
        drawRow(r);
    }
}

}  // namespace nimbleton
