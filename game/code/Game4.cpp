#include "game/code/Game4.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/Printer.h"
#include "engine/device/SaveDialog.h"
#include "engine/display/Stage.h"
#include "engine/media/JpegEncoder.h"
#include "engine/time/Clock.h"
#include "game/ads/AdMobController.h"
#include "game/code/LdSkin.h"
#include "game/code/SoundPlayControl.h"
#include "game/code/main.h"

namespace nimbleton {

using engine::DisplayObject;
using engine::Event;
using engine::MouseEvent;
using engine::MovieClip;
using engine::MovieClipPtr;

engine::RunValue<Game4*> Game4::instanse{nullptr};

namespace {

const char* const DOWN = MouseEvent::MOUSE_DOWN;
const char* const UP = MouseEvent::MOUSE_UP;

DisplayObject* targetOf(Event& e) { return dynamic_cast<DisplayObject*>(e.target); }

MovieClipPtr clipOf(DisplayObject* o) {
    return o ? std::dynamic_pointer_cast<MovieClip>(o->self()) : nullptr;
}

engine::Point stagePoint(Event& e) {
    if (auto* me = dynamic_cast<MouseEvent*>(&e)) return {me->stageX, me->stageY};
    return {};
}

// Palette steps stay on the 0.1 grid, so the limits 2 and 0.5 are met exactly however often the
// buttons are pressed (sums of 0.1 drift and would let the size pass a limit by one step).
double onGrid(double v) { return std::round(v * 10) / 10; }

void click() { SoundPlayControl::playSoundMethod("games", "ClickSound"); }

}  // namespace

Game4::Game4() { instanse = this; }

Game4::~Game4() {
    if (instanse.get() == this) instanse = nullptr;
    // Never left behind on the stage.
    if (tools_ && tools_->parent() != this) tools_->removeFromParent();
}

MovieClipPtr Game4::pets() const {
    if (auto p = child<MovieClip>("pets")) return p;
    // In the show the pet stands inside the show background.
    auto g = bg();
    auto holder = g ? g->child<engine::DisplayObjectContainer>("box") : nullptr;
    return holder ? holder->child<MovieClip>("pets") : nullptr;
}

MovieClipPtr Game4::pet() const {
    auto p = pets();
    return p ? p->child<MovieClip>("pet") : nullptr;
}

MovieClipPtr Game4::petPart(const std::string& name) const {
    auto p = pet();
    return p ? p->child<MovieClip>(name) : nullptr;
}

MovieClipPtr Game4::box() const {
    auto t = toolBox();
    return t ? t->child<MovieClip>("box") : nullptr;
}

MovieClipPtr Game4::con() const {
    auto b = box();
    return b ? b->child<MovieClip>("con") : nullptr;
}

void Game4::init() {
    x = 0;
    y = 0;
    tools_ = child<MovieClip>("tools");
    subs_ += listen(Event::ADDED_TO_STAGE, [this](Event&) { onAdded(); });
    // A screen taken off the stage by other means than dispose() takes its palette along.
    subs_ += listen(Event::REMOVED_FROM_STAGE, [this](Event&) {
        if (tools_ && tools_->parent() != this) addChild(tools_);
    });
    if (stage()) onAdded();

    hideTools();
    if (auto p = pets()) {
        p->gotoAndStop(std::clamp(int(main::petId), 1, 3));
        p->buttonMode = true;
    }
    for (auto piece : {ts(), wj()}) {
        if (!piece) continue;
        piece->visible = false;
        piece->buttonMode = true;
    }
    if (auto t = ts()) tsRest = {t->x, t->y};
    if (auto w = wj()) wjRest = {w->x, w->y};
    if (auto c = cloth()) c->visible = false;

    auto tb = toolBox();
    if (tb) {
        tb->buttonMode = true;
        if (auto tabs = tb->child<MovieClip>("bts")) {
            subs_ += tabs->listen(DOWN, [this](Event& e) { onTab(e); });
            if (auto first = tabs->child<MovieClip>("bt1")) first->gotoAndStop(2);
        }
        if (auto right = tb->child<MovieClip>("rightBt"))
            subs_ += right->listen(DOWN, [this](Event&) { onPage(1); });
        if (auto left = tb->child<MovieClip>("leftBt"))
            subs_ += left->listen(DOWN, [this](Event&) { onPage(-1); });
    }
    if (auto b = box()) subs_ += b->listen(DOWN, [this](Event& e) { onItem(e); });
    if (auto b = bts()) {
        b->buttonMode = true;
        subs_ += b->listen(DOWN, [this](Event& e) { onBottom(e); });
    }
    if (tools_) {
        tools_->buttonMode = true;
        subs_ += tools_->listen(DOWN, [this](Event& e) { onPalette(e); });
    }
    if (auto g = bg()) subs_ += g->listen(DOWN, [this](Event&) { hideTools(); });
    subscribeDragging();
}

void Game4::onAdded() {
    // Above every layer of the shell while the screen is open; dispose() takes it back.
    if (tools_ && stage()) stage()->addChild(tools_);
}

void Game4::subscribeDragging() {
    for (auto piece : {ts(), wj()}) {
        if (!piece) continue;
        dragging_ += piece->listen(DOWN, [this, piece](Event&) { onPieceDown(piece); });
        dragging_ += piece->listen(UP, [this, piece](Event& e) { onPieceUp(piece, e); });
    }
}

void Game4::hideTools() {
    if (tools_) tools_->visible = false;
}

void Game4::showToolsAt(double sx, double sy) {
    if (!tools_) return;
    // Kept whole on the screen, so each of its buttons can be reached near an edge too.
    engine::Rect b = tools_->getBounds(tools_.get());
    double px = sx, py = sy + TOOLS_BELOW;
    double minX = -b.x, maxX = engine::Stage::DESIGN_WIDTH - b.right();
    double maxY = engine::Stage::DESIGN_HEIGHT - b.bottom();
    if (minX <= maxX) px = std::clamp(px, minX, maxX);
    py = std::min(py, maxY);
    auto* parent = tools_->parent();
    engine::Point local = parent ? parent->globalToLocal({px, py}) : engine::Point{px, py};
    tools_->x = local.x;
    tools_->y = local.y;
    tools_->visible = true;
}

void Game4::onTab(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t || t->name.size() < 3) return;
    int category = t->name[2] - '0';
    auto b = box();
    if (!b || category < 1 || category > b->totalFrames()) return;
    click();
    hideTools();
    b->gotoAndStop(category);
    if (auto tabs = toolBox()->child<MovieClip>("bts"))
        for (auto& c : tabs->children())
            if (auto tab = std::dynamic_pointer_cast<MovieClip>(c)) tab->gotoAndStop(tab.get() == t ? 2 : 1);
}

void Game4::onPage(int step) {
    auto c = con();
    if (!c) return;
    click();
    hideTools();
    // Two pages that wrap around either way.
    int pages = c->totalFrames();
    int next = (c->currentFrame() - 1 + step + pages) % pages + 1;
    c->gotoAndStop(next);
}

void Game4::onItem(Event& e) {
    auto item = clipOf(targetOf(e));
    if (!item || item->name.size() < 3) return;
    std::string kind = item->name.substr(0, 2);
    int number = item->name[2] - '0';
    if ((kind != "yf" && kind != "ts" && kind != "wj") || number < 1 || number > 9) return;
    hideTools();
    // Pressed in while the finger is down, anywhere it is lifted.
    itemRelease_.reset();
    if (mouseAim) mouseAim->x = aimHome_.x, mouseAim->y = aimHome_.y;
    mouseAim = item;
    aimHome_ = {item->x, item->y};
    item->x += 5;
    item->y += 5;
    if (auto* st = stage()) {
        itemRelease_ = st->listen(UP, [this](Event&) {
            if (mouseAim) mouseAim->x = aimHome_.x, mouseAim->y = aimHome_.y;
            // The dispatch runs a copy of this handler, so it may drop itself.
            itemRelease_.reset();
        });
    }
    currentTarget = nullptr;
    engine::log(kind);
    click();
    choose(kind, number);
}

void Game4::choose(const std::string& kind, int number) {
    if (kind == "yf") {
        if (auto c = cloth()) {
            c->gotoAndStop(number);
            c->visible = true;
        }
        return;
    }
    auto piece = kind == "ts" ? ts() : wj();
    engine::Point rest = kind == "ts" ? tsRest : wjRest;
    if (!piece) return;
    piece->stopDrag();
    piece->x = rest.x;
    piece->y = rest.y;
    piece->scaleX = 1;
    piece->scaleY = 1;
    piece->gotoAndStop(number);
    piece->visible = true;
}

void Game4::onPieceDown(const MovieClipPtr& piece) {
    hideTools();
    piece->startDrag(false);
}

void Game4::onPieceUp(const MovieClipPtr& piece, Event& e) {
    piece->stopDrag();
    // The art under the pointer: the clip of the item inside the piece.
    auto hit = clipOf(targetOf(e));
    if (hit == piece || !hit) hit = piece->child<MovieClip>("art");
    while (hit && hit->parent() != piece.get()) hit = clipOf(hit->parent());
    currentTarget = hit;
    engine::Point p = stagePoint(e);
    if (currentTarget) showToolsAt(p.x, p.y);
}

void Game4::onPalette(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t || !currentTarget) return;
    auto& a = *currentTarget;
    const std::string& n = t->name;
    if (n == "t1") {
        if (a.scaleX < SCALE_MAX) {
            a.scaleX = onGrid(a.scaleX + SCALE_STEP);
            a.scaleY = onGrid(a.scaleY + SCALE_STEP);
        }
    } else if (n == "t2") {
        if (a.scaleX > SCALE_MIN) {
            a.scaleX = onGrid(a.scaleX - SCALE_STEP);
            a.scaleY = onGrid(a.scaleY - SCALE_STEP);
        }
    } else if (n == "t3") {
        a.rotation += TURN_STEP;
    } else if (n == "t4") {
        a.rotation -= TURN_STEP;
    } else if (n == "t5") {
        if (auto* holder = a.parent()) holder->visible = false;
        currentTarget = nullptr;
        hideTools();
    } else {
        return;
    }
    click();
}

void Game4::onBottom(Event& e) {
    DisplayObject* t = targetOf(e);
    if (!t) return;
    hideTools();
    const std::string n = t->name;
    if (n == "resetBt") {
        click();
        reset();
    } else if (n == "showBt") {
        show();
    } else if (n == "moreBt") {
        engine::log("cliecked on more button");
        if (main::instanse) main::instanse->btnLinkHandler();
    } else if (n == "saveBt") {
        click();
        savePicture();
    } else if (n == "printfBt") {
        click();
        printPicture();
    } else if (n == "replayBt") {
        click();
        dispose();
        main::levelId = 1;
        LdSkin::adCounter = 1;
        if (main::instanse) main::instanse->addGameContent("KcSkin");
    }
}

void Game4::reset() {
    if (auto t = ts()) {
        t->stopDrag();
        t->x = tsRest.x;
        t->y = tsRest.y;
        t->visible = false;
    }
    // The neck piece stays where it was dragged; its next item brings it back.
    if (auto w = wj()) {
        w->stopDrag();
        w->visible = false;
    }
    if (auto c = cloth()) c->visible = false;
}

void Game4::show() {
    if (showMode_) return;
    showMode_ = true;
    for (auto piece : {ts(), wj()})
        if (piece) piece->stopDrag();
    dragging_.clear();
    if (auto tb = toolBox()) tb->visible = false;
    if (auto b = bts()) b->gotoAndStop(2);
    if (auto g = bg()) g->gotoAndStop(2);
    SoundPlayControl::playSoundMethod("games", "GoodSound");
    if (main::instanse) main::instanse->maskAct();
    showLater_ = engine::run().clock().after(500, [this] { petsOntoShow(); });
    if (main::instanse && main::instanse->adMob && main::instanse->adMob->isSupported()) {
        engine::log("showing chartboost");
        main::instanse->adMob->setVisibility(false);
    }
}

void Game4::petsOntoShow() {
    auto p = pets();
    auto g = bg();
    auto holder = g ? g->child<engine::DisplayObjectContainer>("box") : nullptr;
    if (!p || !holder) return;
    // The same place on the screen, now inside the show background.
    engine::Point onScreen = p->localToGlobal({0, 0});
    engine::Point inBox = holder->globalToLocal(onScreen);
    holder->addChild(p);
    p->x = inBox.x;
    p->y = inBox.y;
}

engine::BitmapDataPtr Game4::picture() {
    auto data = engine::BitmapData::create(PICTURE_WIDTH, PICTURE_HEIGHT, false, 0xFFFFFFFF);
    auto g = bg();
    if (!g || !data->valid()) return data;
    // The point of bg at the screen's top left lands on the picture's top left: bg is drawn as the
    // design area shows it, in design units, so the window's size plays no part.
    data->draw(*g, g->concatenatedMatrix());
    return data;
}

std::vector<std::uint8_t> Game4::pictureJpeg() {
    auto data = picture();
    if (!data || !data->valid()) return {};
    return engine::JpegEncoder::encode(data->raster()->surface(), JPEG_QUALITY);
}

void Game4::savePicture() {
    auto& dialog = engine::run().saveDialog();
    // A second press while the dialog is open must not close it.
    if (dialog.busy()) {
        engine::log("[Game4] the save dialog is open already");
        return;
    }
    auto bytes = pictureJpeg();
    if (bytes.empty()) {
        engine::log("[Game4] the picture could not be made");
        return;
    }
    saving_ = dialog.offer(std::move(bytes), PICTURE_NAME, [](const engine::SaveDialog::Result&) {});
}

void Game4::printPicture() {
    auto& printer = engine::run().printer();
    if (printer.busy()) {
        engine::log("[Game4] a print job is under way already");
        return;
    }
    auto data = picture();
    if (!data || !data->valid()) {
        engine::log("[Game4] the picture could not be made");
        return;
    }
    printing_ = printer.print(*data->raster(), "Nimbleton", [](const engine::Printer::Result& r) {
        // Any failure, a cancelled dialog included, is logged and nothing else happens.
        engine::log(r.ok ? "[Game4] printed: " + r.message : "[Game4] print failed: " + r.message);
    });
}

void Game4::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (tools_) addChild(tools_);
    for (auto piece : {ts(), wj()})
        if (piece) piece->stopDrag();
    subs_.clear();
    dragging_.clear();
    itemRelease_.reset();
    showLater_.reset();
    // A save or print under way finishes on its own: the bytes are handed over already.
    saving_.release();
    printing_.release();
    removeFromParent();
}

}  // namespace nimbleton
