/*
 * Builds the promotion banner and keeps it turning, with its state in the run's BannerState. A
 * campaign is prepared one showing ahead: the hooks make backgrounds and thumbs in advance, and
 * show, after a short delay, moves the waiting campaign and its thumbs into use together, builds
 * the layout for the set version and asks for another campaign. In version 2 the clock tick, the
 * arrows and late pictures meet in showNextBannerIcon, which picks the game, its title, its thumb
 * and its impression. hide empties the current campaign but keeps the version-2 clip for reuse.
 */
#include "game/promotion/construct/McVelmoraBanner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "engine/display/Stage.h"
#include "engine/text/TextField.h"
#include "game/code/Press.h"
#include "game/localization/LocVELMORA.h"
#include "game/promotion/GameInfo.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/VelMora.h"

namespace nimbleton {

using json = nlohmann::json;

BannerState& BannerState::get() { return engine::run().state<BannerState>(); }

namespace {

// Gives 0 for a missing or non-numeric key, so layout code can read params without checks. The
// contains test has to come first: indexing a const json with an absent key is undefined.
double num(const json& p, const char* k) { return p.contains(k) && p[k].is_number() ? p[k].get<double>() : 0; }

// Gives an array whatever the input, so callers can take its size and index it. The object test
// comes first because value() throws on other json types, such as the null that hide leaves in
// dataLoaded.
json games(const json& campaign) {
    if (!campaign.is_object()) return json::array();
    json g = campaign.value("games", json::array());
    return g.is_array() ? g : json::array();
}

void playFromStart(const engine::MovieClipPtr& mc, const char* name) {
    if (auto c = mc ? mc->child<engine::MovieClip>(name) : nullptr) c->gotoAndPlay(1);
}

}  // namespace

namespace banner {

void installHooks() {
    auto& hooks = VelMora::bannerHooks();
    // Both directions are made at once; constructV1 picks one when the type of the showing is
    // known.
    hooks.buildBackgrounds = [](const json& answer) {
        auto& s = BannerState::get();
        s.bgH = std::make_shared<Background>("horizontal", answer);
        s.bgV = std::make_shared<Background>("vertical", answer);
    };
    // New thumbs go to iconsNext, so a banner on show keeps its own icons until the next show
    // swaps the two lists.
    hooks.prepareThumbs = [](const json& campaign) {
        auto& s = BannerState::get();
        const json list = games(campaign);
        // Clamped to the list's size so the index below stays in range: a total of 5 over 3 games
        // makes 3 thumbs, and a total of 0 or less makes none.
        const int total = std::min<int>(readInt(campaign, "total"), int(list.size()));
        const double size = VelMora::bannerVersion == 1 ? num(VelMora::params.get(), "thumb_size") : 140;
        for (int i = 0; i < total; ++i) {
            const json& g = list[std::size_t(i)];
            auto t = std::make_shared<Frame1>(std::to_string(readInt(g, "game_id")), readText(g, "icon"),
                                              VelMora::udid.get().value_or(""),
                                              std::to_string(readInt(g, "campaign_id")), readText(g, "market_url"),
                                              VelMora::master_id, size);
            t->startLoad(readText(g, "icon"));
            s.iconsNext.push_back(t);
        }
    };
}

// Takes the containers off the display and lets go of them. The version-2 clip was a child of back
// but is also held by bannerMc, so it survives for the next showing.
void clean() {
    auto& s = BannerState::get();
    if (s.back) {
        if (s.thumbsContainer) s.thumbsContainer->removeFromParent();
        s.back->removeFromParent();
    }
    s.back.reset();
    s.thumbsContainer.reset();
}

static void makeBack() {
    auto& s = BannerState::get();
    const json& p = VelMora::params.get();
    s.back = std::make_shared<engine::Sprite>();
    s.back->name = "velmoraBanner";
    s.back->x = num(p, "x");
    s.back->y = num(p, "y");
    s.thumbsContainer = std::make_shared<engine::Sprite>();
    s.thumbsContainer->x = num(p, "cont_x");
    s.thumbsContainer->y = num(p, "cont_y");
    // The fill has zero alpha: it is not seen, but gives the container its full area even with no
    // thumbs in it.
    s.thumbsContainer->graphics.beginFill(0xFFFFFF, 0.0);
    s.thumbsContainer->graphics.drawRect(0, 0, num(p, "cont_width"), num(p, "cont_height"));
    s.thumbsContainer->graphics.endFill();
    s.back->addChild(s.thumbsContainer);
}

// Fits three thumbs along the container's long direction and spreads the rest of the length as
// four equal gaps. For a horizontal 600 x 150 container and a thumb_size of 0, t starts at 595 / 3
// = 198.3, is cut to 150 by the height, and the gap becomes (600 - 450) / 4 = 37.5.
void setThumbDimentions() {
    auto& s = BannerState::get();
    json& p = VelMora::params.get();
    const std::string type = p.value("type", "");
    const double cw = num(p, "cont_width"), ch = num(p, "cont_height");
    const double along = type == "horizontal" ? cw : ch, across = type == "horizontal" ? ch : cw;
    double t = num(p, "thumb_size");
    if (t == 0 || 3 * t > along) t = (along - 5) / 3;
    if (t > across) t = across;
    s.thumbSeparation = (along - 3 * t) / 4;
    // Written back because constructV1 reads the fitted size from params, and prepareThumbs uses
    // it for the thumbs of the next campaign.
    p["thumb_size"] = t;
    for (auto& icon : s.icons)
        if (icon->pictureArrived()) icon->setSize(t);
}

void constructV1() {
    auto& s = BannerState::get();
    if (s.back) clean();
    VelMora::sendBannerImpressionsV1();
    // Must run before thumb_size and thumbSeparation are read below, since it sets both.
    setThumbDimentions();
    const json& p = VelMora::params.get();
    const std::string type = p.value("type", "");
    if (type != "horizontal" && type != "vertical") {
        VelMora::debugLog("VelMora.construct: You need enter a valid type, it can be 'horizontal' or 'vertical'.");
        return;
    }
    makeBack();
    auto bg = type == "horizontal" ? s.bgH : s.bgV;
    // Index 0 puts the background under the thumbs container, which makeBack has already added.
    if (bg) s.back->addChildAt(bg, 0);
    const double t = num(p, "thumb_size"), sep = s.thumbSeparation, pstep = t + sep;
    const double cw = num(p, "cont_width"), ch = num(p, "cont_height");
    // Takes three icons at most; with no icons the index starts at -1 and the loop is skipped.
    for (int i = std::min<int>(2, int(s.icons.size()) - 1); i >= 0; --i) {
        auto& icon = s.icons[std::size_t(i)];
        icon->setSize(t);
        if (type == "horizontal") {
            // With the 600 x 150 container above, pstep is 187.5 and the offset (600 - 562.5 +
            // 37.5) / 2 = 37.5, so the thumbs start at 37.5, 225 and 412.5 and leave 37.5 free at
            // the right.
            icon->x = pstep * i + (cw - 3 * pstep + sep) / 2;
            icon->y = (ch - t) / 2;
        } else {
            icon->x = (cw - t) / 2;
            icon->y = pstep * i + (ch - 3 * pstep + sep) / 2;
        }
        s.thumbsContainer->addChild(icon);
    }
    if (auto root = s.root.lock()) root->addChild(s.back);
    for (auto& b : {s.bgH, s.bgV})
        if (b) b->setSize(num(p, "width"), num(p, "height"));
}

// The clip, its arrow listeners and the carousel tick are made on the first showing and reused
// later; placement, impressions and timing are set anew each time.
void constructV2() {
    auto& s = BannerState::get();
    if (s.back) clean();
    makeBack();
    if (auto root = s.root.lock()) root->addChild(s.back);
    if (!s.bannerMc) {
        s.bannerMc = engine::run().library().createAs<engine::MovieClip>("McVelmoraBanner");
        if (!s.bannerMc) {
            VelMora::debugLog("the art \"McVelmoraBanner\" is not in the library");
            return;
        }
        s.bannerMc->name = "bannerMc";
        // The change effect and the ambient clips lie over the thumb: presses go through them.
        auto passThrough = [](const engine::DisplayObjectPtr& o) {
            if (!o) return;
            o->mouseEnabled = false;
            if (auto c = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(o)) c->mouseChildren = false;
        };
        passThrough(s.bannerMc->child<engine::DisplayObject>("bee"));
        passThrough(s.bannerMc->child<engine::DisplayObject>("fx"));
        if (auto ico = s.bannerMc->child<engine::DisplayObjectContainer>("icoCont"))
            passThrough(ico->child<engine::DisplayObject>("osv"));
        auto arrow = [&](const char* name, int step) {
            if (auto b = s.bannerMc->child<engine::DisplayObject>(name))
                s.arrows += press::on(b, [step](engine::Event& e) {
                    e.stopPropagation();
                    showNextBannerIcon(step);
                    // Set after the turn, so the chosen game stays for the pause before the
                    // carousel's own time runs on.
                    BannerState::get().pause = McVelmoraBanner::PAUSE_SECONDS;
                });
        };
        arrow("btnRight", 1);
        arrow("btnLeft", -1);
        s.carousel = engine::run().clock().tick([] { carouselTick(); });
        if (auto mg = s.bannerMc->child<engine::TextField>("txtMG"))
            LocVELMORA::INS().locText(mg, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
    }
    const json& p = VelMora::params.get();
    const double w = McVelmoraBanner::W, h = McVelmoraBanner::H;
    const double width = num(p, "width"), height = num(p, "height");
    const int align = VelMora::bannerAlign;
    auto& mc = *s.bannerMc;
    // The clip is placed by its top centre, which is why x takes half widths and y does not.
    // Vertical example: cont_width 145 gives scale 0.5 and a height of 120, so with a banner
    // height of 300 the y is 0, 90 or 180 for align -1, 0 or 1.
    if (p.value("type", "") == "vertical") {
        const double scale = num(p, "cont_width") / w;
        mc.scaleX = mc.scaleY = scale;
        mc.x = width / 2;
        if (align == -1) mc.y = 0;
        if (align == 0) mc.y = height / 2 - h * scale / 2;
        if (align == 1) mc.y = height - h * scale;
    } else {
        const double scale = num(p, "cont_height") * 1.15 / h;
        mc.scaleX = mc.scaleY = scale;
        mc.y = 0;
        if (align == -1) mc.x = w * scale / 2;
        if (align == 0) mc.x = width / 2;
        if (align == 1) mc.x = width - w * scale / 2;
    }
    s.back->addChild(s.bannerMc);
    // Emptied per showing, so a game seen in the last one is counted again in this one.
    s.bannerAlreadySendedImpressions.clear();
    s.pause = s.time = 0;
    s.iconInxNow = 0;
    showNextBannerIcon(0, true);
}

void carouselTick() {
    auto& s = BannerState::get();
    auto& mc = s.bannerMc;
    // Time stands still while the banner cannot be seen or the app is inactive, so no turns pile
    // up for later.
    if (VelMora::appDeactivatedNow || !mc || !mc->visible || !mc->parent() || !mc->onStage()) return;
    // The small addend keeps a frame rate of 0 from dividing by zero.
    const double dt = 1 / (engine::run().clock().frameRate() + 0.001);
    // The pause holds time where it was: an arrow press 3 seconds into a turn gives 5 seconds of
    // pause, then the 2 that were left.
    if (s.pause > 0) {
        s.pause -= dt;
        return;
    }
    s.time += dt;
    if (s.time < McVelmoraBanner::TURN_SECONDS) return;
    s.time = 0;
    showNextBannerIcon(1);
}

// Moves by step and shows that game; step 0 shows the current one again, as constructV2 and
// iconLoadedUpdBanner need. Without games or a clip nothing changes.
void showNextBannerIcon(int step, bool effect) {
    auto& s = BannerState::get();
    const json list = games(VelMora::dataLoaded.get());
    if (list.empty() || !s.bannerMc) return;
    auto& mc = s.bannerMc;
    if (step == 0 && mc->child<engine::MovieClip>("bee")) {
        playFromStart(mc, "bee");
        playFromStart(mc, "fx");
    }
    const int count = int(list.size());
    s.iconInxNow += step;
    // Wraps at both ends: with 3 games, 2 + 1 goes to 0 and 0 - 1 goes to 2. An index left over
    // from a longer list also falls back to 0.
    if (s.iconInxNow >= count) s.iconInxNow = 0;
    if (s.iconInxNow < 0) s.iconInxNow = count - 1;
    const json& g = list[std::size_t(s.iconInxNow)];
    const std::string cid = std::to_string(readInt(g, "campaign_id")), gid = std::to_string(readInt(g, "game_id"));
    Frame1Ptr match;
    // Thumbs are matched by campaign and game id, not by position. There is no break on a match
    // because the others still have to leave the clip; a game without a thumb shows its title
    // alone.
    for (int i = std::min<int>(2, int(s.icons.size()) - 1); i >= 0; --i) {
        auto& icon = s.icons[std::size_t(i)];
        icon->removeFromParent();
        if (icon->campaign_id == cid && icon->game_id == gid) match = icon;
    }
    if (auto txt = mc->child<engine::TextField>("txt")) {
        // The title is raised byte by byte; the unsigned char parameter matters, as a negative
        // value passed to toupper is undefined.
        std::string title = readText(g, "name");
        // Server text shown as plain text: the field takes it as it is, never as markup.
        std::transform(title.begin(), title.end(), title.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        LocVELMORA::INS().writeInArea(txt, title, 1, 15);
    }
    impressionBannerV2(s.iconInxNow);
    auto ico = mc->child<engine::DisplayObjectContainer>("icoCont");
    if (match && ico) {
        match->x = match->y = 0;
        match->setSize(140);
        ico->addChild(match);
    }
    if (auto osv = ico ? ico->child<engine::MovieClip>("osv") : nullptr; osv && effect) {
        // Added again so that it lies over the thumb that was just put in.
        ico->addChild(osv);
        osv->gotoAndPlay(1);
    }
}

void impressionBannerV2(int index) {
    auto& s = BannerState::get();
    const json list = games(VelMora::dataLoaded.get());
    if (index < 0 || index >= int(list.size())) return;
    const int cid = readInt(list[std::size_t(index)], "campaign_id"), gid = readInt(list[std::size_t(index)], "game_id");
    const std::string key = std::to_string(cid) + "_" + std::to_string(gid);
    // insert reports false for a key already in the set, so a game that comes round again in the
    // same showing sends nothing more.
    if (!s.bannerAlreadySendedImpressions.insert(key).second) return;
    engine::log("\t\t[banner Impression GAME_ID]:" + key);
    // The impression call sits inside the log expression: removing this log line would remove the
    // call too.
    engine::log("\t\t[banner Impression url]:" + VelMora::sendBannerImpressionV2(cid, gid));
}

}  // namespace banner

void VelMora::show(const std::string& type, double x, double y, double width, double height,
                   engine::DisplayObject* holder, double container_x, double container_y, double container_width,
                   double container_height, double thumb_size) {
    auto& s = BannerState::get();
    if (s.back) hide();
    // A null holder, or one that is no container, leaves root empty; the banner is then built
    // without being attached.
    s.root = holder ? std::dynamic_pointer_cast<engine::DisplayObjectContainer>(holder->self()) : nullptr;
    // Just the key is carried over from the old params; the layout values are replaced as a whole.
    json p = json{{"key", params.get().value("key", "")}};
    p["type"] = type;
    p["x"] = x;
    p["y"] = y;
    p["width"] = width;
    p["height"] = height;
    p["cont_x"] = container_x;
    p["cont_y"] = container_y;
    p["cont_width"] = container_width;
    p["cont_height"] = container_height;
    p["thumb_size"] = thumb_size;
    params = p;
    s.showDelay = engine::run().clock().after(100, [] {
        auto& st = BannerState::get();
        st.showDelay.release();
        // With no campaign waiting, as on a first showing, nothing is drawn and the request below
        // prepares the next one.
        if (!games(dataNextLoaded.get()).empty()) {
            dataLoaded = dataNextLoaded.get();
            // Icons change over together with dataLoaded, because showNextBannerIcon matches their
            // ids. iconsNext must be empty afterwards, since prepareThumbs appends to it.
            std::swap(st.icons, st.iconsNext);
            st.iconsNext.clear();
            dataNextLoaded = json();
            if (bannerVersion == 1)
                banner::constructV1();
            else
                banner::constructV2();
        }
        getCampaign();
    });
}

bool VelMora::hide() {
    if (auto* list = moreGamesApp()) list->hide();
    auto& s = BannerState::get();
    dataLoaded = json();
    // Taken off their parents before the list is cleared: the kept clip's icoCont would otherwise
    // hold on to the last thumb.
    for (auto& icon : s.icons) icon->removeFromParent();
    s.icons.clear();
    if (s.bannerMc && s.bannerMc->child<engine::MovieClip>("bee")) {
        if (auto b = s.bannerMc->child<engine::MovieClip>("bee")) b->stop();
        if (auto f = s.bannerMc->child<engine::MovieClip>("fx")) f->stop();
    }
    banner::clean();
    return false;
}

// A thumb's picture can arrive after the banner is up, so the current game is shown again, without
// a step or the change effect.
void VelMora::iconLoadedUpdBanner(Frame1*) {
    auto& s = BannerState::get();
    if (s.bannerMc && s.bannerMc->visible && s.bannerMc->parent()) banner::showNextBannerIcon(0, false);
}

}  // namespace nimbleton
