/*
 * Draws a sample promotion screen for a language and saves it as a PNG. A page is built as a
 * sprite tree whose texts a private language manager fits into their fields, while the box of the
 * checked labels is noted before each fit. Writing then renders that tree into a memory surface,
 * so no window is needed. The gallery loop joins the two steps for the whole language list and
 * leaves out pages that could not be written. Building needs a current run, because its store
 * holds the language choice that is saved first and put back at the end.
 */
#include "tools/play/LangGallery.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"
#include "engine/display/RenderContext.h"
#include "engine/store/KeyValueStore.h"
#include "game/localization/LocVELMORA.h"

namespace play {

using engine::Sprite;
using engine::TextField;
using engine::TextFieldPtr;
using engine::TextFormat;
using nimbleton::LocalizationVel;
using nimbleton::LocVELMORA;

namespace {

constexpr uint32_t kOutline = 0x3B2A20;
constexpr uint32_t kSky = 0xBFE8FF, kWall = 0x8FD3F4, kFloor = 0xF6D7A7, kTable = 0xE3B37A;
constexpr uint32_t kPink = 0xFF8FAB, kMint = 0x7BD389, kSun = 0xFFD166;
constexpr uint32_t kButton = 0xFFB84D, kButtonTop = 0xFFD38A, kWarn = 0xFF5A5F, kWhite = 0xFFFFFF;
constexpr double kW = 1280, kH = 768;

const char* const kGames[] = {"Bunny Bakery", "Puppy Pilot", "Kitten Garden", "Pet Parade", "Pony Picnic"};

// A manager of the gallery's own, which can show any of the 27 files (two pairs share a short code).
struct GalleryManager : LocVELMORA {
    using LocalizationVel::changeLanguage;
};

// Children are added in call order, and the layout below relies on that: backgrounds come first,
// texts last.
std::shared_ptr<Sprite> add(Sprite& parent, double x = 0, double y = 0) {
    auto s = std::make_shared<Sprite>();
    s->x = x;
    s->y = y;
    parent.addChild(s);
    return s;
}

// A line of 0 skips lineStyle, so the call does not change the style the graphics already hold.
void roundRect(Sprite& s, double x, double y, double w, double h, uint32_t fill, double r, double line = 4) {
    if (line > 0) s.graphics.lineStyle(line, kOutline);
    s.graphics.beginFill(fill);
    s.graphics.drawRoundRect(x, y, w, h, r);
    s.graphics.endFill();
}

// The look of a button: a fill with a lighter top, a dark outline.
void button(Sprite& s, double x, double y, double w, double h) {
    // The dark shape lies 6 units lower than the face and shows as a lip under it. For a height of
    // 92 both are 86 high, and the light strip on top is 86 * 0.22 = 18.92 high.
    roundRect(s, x, y + 6, w, h - 6, kOutline, h / 2, 0);
    roundRect(s, x, y, w, h - 6, kButton, h / 2);
    roundRect(s, x + 14, y + 5, w - 28, (h - 6) * 0.22, kButtonTop, (h - 6) * 0.22, 0);
}

TextFieldPtr field(Sprite& parent, double x, double y, double w, double h, double size, uint32_t color,
                   bool outlined, engine::TextAlign align = engine::TextAlign::Center) {
    auto tf = TextField::create();
    TextFormat f("FontHouse", size, color);
    f.align = align;
    if (outlined) {
        f.outlineColor = kOutline;
        f.outlineWidth = 2;
    }
    // The format is set before the caller writes any text, so that text takes this font, size and
    // colour.
    tf->setDefaultTextFormat(f);
    tf->setBoxSize(w, h);
    tf->mouseEnabled = false;
    tf->x = x;
    tf->y = y;
    parent.addChild(tf);
    return tf;
}

// Call this after the field has its parent and before the manager writes into it, since the fit
// may move the field. The list header, for example, starts at x = 24 + 320 * 0.62 = 222.4 and is
// 640 * 0.62 = 396.8 wide.
void remember(GalleryPage& page, const std::string& name, const TextFieldPtr& tf) {
    page.labels.push_back({name, tf, tf->getBounds(nullptr)});
}

}  // namespace

GalleryPage buildGalleryPage(size_t index) {
    GalleryPage page;
    // An index past the list gives a page without a scene, which writeGalleryPage refuses.
    if (index >= std::size(LocVELMORA::LANGUAGES)) return page;
    const LocVELMORA::Entry& lang = LocVELMORA::LANGUAGES[index];
    page.suffix = lang.suffix;
    page.longName = lang.longName;

    // The manager stores every choice; the run's own choice is put back afterwards.
    engine::KeyValueStore& store = engine::run().store();
    const auto records = store.records();
    // Whether the record existed is kept apart from its value, so that a run without a choice ends
    // without one rather than with an empty record.
    const bool hadChoice =
        std::find(records.begin(), records.end(), LocalizationVel::STORE_RECORD) != records.end();
    // This has to be read before changeLanguage, which overwrites the record.
    const nlohmann::json choice = store.read(LocalizationVel::STORE_RECORD);
    GalleryManager m;
    m.changeLanguage(index);

    auto scene = std::make_shared<Sprite>();
    page.scene = scene;
    roundRect(*scene, 0, 0, kW, kH, kSky, 0, 0);
    roundRect(*scene, 0, 648, kW, 120, kFloor, 0, 0);
    roundRect(*scene, 0, 648, kW, 10, kTable, 0, 0);

    // The more-games list: its 1280 x 960 skin pressed to 768 as on the screen, and made smaller
    // to leave room for the banner (the ratio of its scales stays that of the list).
    auto list = add(*scene, 24, 24);
    // The height scale is 0.62 * 0.8 = 0.496, as 768 / 960 = 0.8. The list then takes 793.6 x
    // 476.16 units and ends at x = 817.6, left of the banner's arrows, which begin near 840.
    list->scaleX = 0.62;
    list->scaleY = 0.62 * 0.8;
    roundRect(*list, 0, 0, 1280, 960, kWall, 60, 8);
    roundRect(*list, 0, 0, 1280, 112, kPink, 60, 8);
    roundRect(*list, 1168, 20, 72, 72, kWarn, 36);
    auto close = add(*list);
    // The cross is centred on the red disc: the disc's middle is 1168 + 36 = 1204 and 20 + 36 =
    // 56, and the strokes run 18 units to either side of it.
    close->graphics.lineStyle(10, kWhite);
    close->graphics.moveTo(1186, 38);
    close->graphics.lineTo(1222, 74);
    close->graphics.moveTo(1222, 38);
    close->graphics.lineTo(1186, 74);
    auto header = field(*list, 320, 10, GallerySizes::HEADER_W, GallerySizes::HEADER_H,
                        GallerySizes::HEADER_SIZE, kWhite, true);
    remember(page, "list header", header);
    m.locText(header, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
    for (int j = 0; j < 5; ++j) {
        // Rows are 128 apart, so the fifth starts at 124 + 4 * 128 = 636 and its card ends at 758,
        // inside the skin's 960.
        auto row = add(*list, 0, 124 + j * 128);
        roundRect(*row, 40, 6, 1200, 116, kWhite, 40);
        roundRect(*row, 64, 14, 100, 100, j % 2 ? kSun : kMint, 28);
        auto title = field(*row, 190, 38, 480, 56, 36, kOutline, false, engine::TextAlign::Left);
        title->setText(kGames[j]);
        if (j % 2 == 0) {
            roundRect(*row, 690, 38, 140, 52, kSun, 26);
            auto badge = field(*row, 700, 44, GallerySizes::NEW_W, GallerySizes::NEW_H,
                               GallerySizes::NEW_SIZE, kOutline, false);
            // One row is enough to record, because the fields have the same size and text in the
            // other rows.
            if (j == 0) remember(page, "row new", badge);
            m.locText(badge, LocVELMORA::IDS_TR_NEW, 1, true, LocalizationVel::CASE_UP);
        }
        button(*row, 920, 18, 290, 92);
        // The field leaves 25 units free on both sides of the 290 wide button, which keeps the
        // text off its round ends.
        auto install = field(*row, 945, 28, GallerySizes::INSTALL_W, GallerySizes::INSTALL_H,
                             GallerySizes::INSTALL_SIZE, kWhite, true);
        if (j == 0) remember(page, "row install", install);
        m.locText(install, LocVELMORA::IDS_TR_INSTALL, 1, true, LocalizationVel::CASE_UP);
    }

    // The banner (290 x 240, its origin at the middle of its top edge).
    auto banner = add(*scene, 1030, 150);
    roundRect(*banner, -145, 0, 290, 240, kWhite, 36, 6);
    roundRect(*banner, -100, 40, 200, 150, kMint, 30);
    roundRect(*banner, -40, 80, 80, 70, kSun, 35);
    for (double side : {-1.0, 1.0}) {
        // The discs have a radius of 22 and sit 168 from the middle, so they begin at 146, just
        // outside the card's edge at 145.
        auto arrow = add(*banner, side * 168, 115);
        arrow->graphics.lineStyle(4, kOutline);
        arrow->graphics.beginFill(kButton);
        arrow->graphics.drawCircle(0, 0, 22);
        arrow->graphics.endFill();
    }
    auto title = field(*banner, -125, 10, GallerySizes::BANNER_TITLE_W, GallerySizes::BANNER_TITLE_H,
                       GallerySizes::BANNER_TITLE_SIZE, kOutline, false);
    remember(page, "banner title", title);
    // This is a fixed text rather than an entry of the language file, so it reads the same on all
    // pages.
    m.writeInArea(title, "DOCTOR PIP'S CLINIC", 1, static_cast<int>(GallerySizes::BANNER_TITLE_SIZE));
    auto label = field(*banner, -125, 196, GallerySizes::BANNER_LABEL_W, GallerySizes::BANNER_LABEL_H,
                       GallerySizes::BANNER_LABEL_SIZE, kOutline, false);
    // The same text as the list header, here in a much smaller field, so it is recorded as a case
    // of its own.
    remember(page, "banner label", label);
    m.locText(label, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);

    // The caption names the page for the person looking at it; it is not fitted and not among the
    // labels.
    auto caption = field(*scene, 24, 676, 1232, 60, 32, kOutline, false, engine::TextAlign::Left);
    caption->setText(std::string(lang.suffix) + "  ·  " + lang.longName + "  ·  " + lang.iconLabel);

    // Put back after the last text is written.
    if (hadChoice)
        store.write(LocalizationVel::STORE_RECORD, choice);
    else
        store.remove(LocalizationVel::STORE_RECORD);
    return page;
}

bool writeGalleryPage(const GalleryPage& page, const std::string& path) {
    if (!page.scene) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kW), static_cast<int>(kH), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return false;
    bool ok = false;
    if (SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface)) {
        {
            // The inner block ends the context and the texture cache before the renderer is
            // destroyed, because SDL textures belong to their renderer.
            engine::TextureCache cache(renderer);
            engine::RenderContext ctx(renderer, cache);
            ctx.softwareTarget = surface;
            SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
            SDL_RenderClear(renderer);
            page.scene->render(ctx, page.scene->localMatrix(), engine::ColorTransform{});
            // SDL may queue drawing commands; presenting carries them out, so the surface holds
            // the picture before it is saved.
            SDL_RenderPresent(renderer);
            cache.purge();
        }
        SDL_DestroyRenderer(renderer);
        std::error_code ec;
        // The error code form does not throw. A folder that could not be made shows up as a failed
        // save just below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        ok = engine::image::savePng(surface, path.c_str()) == 0;
        if (!ok) engine::log("[play] cannot write " + path + ": " + SDL_GetError());
    }
    // The surface is freed here whether or not a renderer could be made; without one the result
    // stays false.
    SDL_FreeSurface(surface);
    return ok;
}

std::vector<std::string> writeLanguageGallery(const std::string& dir) {
    std::vector<std::string> written;
    for (size_t i = 0; i < std::size(LocVELMORA::LANGUAGES); ++i) {
        GalleryPage page = buildGalleryPage(i);
        std::string path = (std::filesystem::path(dir) / (page.suffix + ".png")).string();
        // A failed page is skipped and the rest still run, so the result can be shorter than the
        // language list.
        if (writeGalleryPage(page, path)) written.push_back(path);
    }
    return written;
}

}  // namespace play
