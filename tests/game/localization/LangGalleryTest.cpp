// The language gallery: every label of every language fits its field, shows real glyphs, leaves
// ink where its field is, and Arabic runs right to left.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Run.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/store/KeyValueStore.h"
#include "tools/play/LangGallery.h"

namespace {

// The box of all characters of a field, in stage units.
engine::Rect textBox(const engine::TextField& tf) {
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (int i = 0; i < tf.length(); ++i) {
        auto box = tf.getCharBoundaries(i);
        if (!box || box->width <= 0) continue;
        for (engine::Point p :
             {engine::Point{box->x, box->y}, engine::Point{box->right(), box->y + box->height}}) {
            engine::Point g = tf.localToGlobal(p);
            l = std::min(l, g.x);
            t = std::min(t, g.y);
            r = std::max(r, g.x);
            b = std::max(b, g.y);
        }
    }
    return {l, t, r - l, b - t};
}

// Pixels of the region that differ clearly from its most common colour.
int inkIn(SDL_Surface* s, const engine::Rect& box) {
    std::map<uint32_t, int> counts;
    int x0 = std::max(0, static_cast<int>(box.x)), y0 = std::max(0, static_cast<int>(box.y));
    int x1 = std::min(s->w, static_cast<int>(box.right())),
        y1 = std::min(s->h, static_cast<int>(box.y + box.height));
    auto at = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x] &
               0xFFFFFF;
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[at(x, y)];
    if (counts.empty()) return 0;
    uint32_t bg = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first;
    int ink = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint32_t c = at(x, y);
            int d = std::abs(static_cast<int>((c >> 16) & 255) - static_cast<int>((bg >> 16) & 255)) +
                    std::abs(static_cast<int>((c >> 8) & 255) - static_cast<int>((bg >> 8) & 255)) +
                    std::abs(static_cast<int>(c & 255) - static_cast<int>(bg & 255));
            ink += d > 90;
        }
    }
    return ink;
}

}  // namespace

TEST(LangGallery, EveryLabelOfEveryLanguageFitsAndShows) {
    engine::run().installDevice(std::make_shared<engine::TestDeviceInfo>());
    engine::run().store().write("localization", {{"loc", "DE"}});
    const auto dir =
        std::filesystem::temp_directory_path() / ("nimbleton-gallery-" + std::to_string(::getpid()));
    for (size_t i = 0; i < 27; ++i) {
        play::GalleryPage page = play::buildGalleryPage(i);
        SCOPED_TRACE(page.suffix);
        ASSERT_EQ(page.labels.size(), 5u);
        const std::string path = (dir / (page.suffix + ".png")).string();
        ASSERT_TRUE(play::writeGalleryPage(page, path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* pic = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->w, 1280);
        EXPECT_EQ(pic->h, 768);
        for (const play::GalleryLabel& label : page.labels) {
            SCOPED_TRACE(label.name + ": " + label.field->text());
            EXPECT_FALSE(label.field->text().empty());
            EXPECT_EQ(label.field->text().find("!!!"), std::string::npos);
            EXPECT_EQ(label.field->missingGlyphs(), 0);
            EXPECT_EQ(label.field->numLines(), 1);
            // Inside the field as the fit left it, and about the middle where the field was placed.
            const engine::Rect text = textBox(*label.field), now = label.field->getBounds(nullptr);
            EXPECT_GE(text.x, now.x - 0.5);
            EXPECT_GE(text.y, now.y - 0.5);
            EXPECT_LE(text.right(), now.right() + 0.5);
            EXPECT_LE(text.y + text.height, now.y + now.height + 0.5);
            const double middle = text.y + text.height / 2;
            EXPECT_GT(middle, label.box.y);
            EXPECT_LT(middle, label.box.y + label.box.height);
            EXPECT_GT(inkIn(pic, now), 20);
        }
        if (page.suffix == "ARA") {
            // The label reads from the right: its first letter stands right of its last.
            const engine::TextField& tf = *page.labels[4].field;
            auto first = tf.getCharBoundaries(0), last = tf.getCharBoundaries(tf.length() - 2);
            ASSERT_TRUE(first && last);
            EXPECT_GT(first->x, last->x);
        }
        SDL_FreeSurface(pic);
    }
    // The run's own choice is left as it was.
    EXPECT_EQ(engine::run().store().read("localization")["loc"], "DE");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
