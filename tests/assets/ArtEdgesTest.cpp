// Every picture of the clip library stays inside its own box: drawn with a margin around its
// viewBox, no painted pixel lies outside the box, so nothing of it is cut off where the game draws it.
// A picture meant to fill its box to the edge (a full-screen background) is listed under "bleed" in
// its library file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/Platform.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Art ids that their library files declare as filling their box.
std::set<std::string> bleeding() {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(fs::path(NIMBLETON_SOURCE_DIR) / "assets/library")) {
        if (e.path().extension() != ".json") continue;
        auto doc = nlohmann::json::parse(readAll(e.path()), nullptr, false);
        if (doc.is_discarded()) continue;
        if (auto b = doc.find("bleed"); b != doc.end() && b->is_array())
            for (auto& id : *b)
                if (id.is_string()) out.insert(id.get<std::string>());
    }
    return out;
}

struct Overflow {
    int pixels = 0;
    std::string sides;
};

// Draws the SVG with a margin of a tenth of its size on every side and counts the painted pixels
// outside its box (one pixel of anti-aliasing allowed).
Overflow overflowOf(const std::string& svg) {
    std::smatch m;
    static const std::regex viewBox(R"re(viewBox\s*=\s*["']\s*([-0-9.eE]+)[\s,]+([-0-9.eE]+)[\s,]+([-0-9.eE]+)[\s,]+([-0-9.eE]+)\s*["'])re");
    if (!std::regex_search(svg, m, viewBox)) return {};
    double x = std::stod(m[1]), y = std::stod(m[2]), w = std::stod(m[3]), h = std::stod(m[4]);
    double margin = std::max(w, h) * 0.1;
    double scale = std::min(2.0, 600.0 / std::max(w, h));
    std::ostringstream box;
    box << "viewBox=\"" << x - margin << " " << y - margin << " " << w + 2 * margin << " " << h + 2 * margin << "\"";
    std::string wide = svg.substr(0, m.position(0)) + box.str() + svg.substr(m.position(0) + m.length(0));
    // The root's own width and height would fix the picture's size; they go.
    wide = std::regex_replace(wide, std::regex(R"re((<svg[^>]*?)\s(width|height)\s*=\s*["'][^"']*["'])re"), "$1");
    wide = std::regex_replace(wide, std::regex(R"re((<svg[^>]*?)\s(width|height)\s*=\s*["'][^"']*["'])re"), "$1");
    int pw = int(std::lround((w + 2 * margin) * scale)), ph = int(std::lround((h + 2 * margin) * scale));
    SDL_RWops* rw = SDL_RWFromConstMem(wide.data(), int(wide.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, pw, ph);
    SDL_RWclose(rw);
    if (!raw) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    Overflow out;
    int left = int(std::floor(margin * scale)) - 1, top = left;
    int right = s->w - left, bottom = s->h - top;
    bool l = false, r = false, t = false, b = false;
    for (int py = 0; py < s->h; ++py) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + py * s->pitch);
        for (int px = 0; px < s->w; ++px) {
            if (px >= left && px < right && py >= top && py < bottom) continue;
            if ((row[px] >> 24) <= 24) continue;
            ++out.pixels;
            l |= px < left;
            r |= px >= right;
            t |= py < top;
            b |= py >= bottom;
        }
    }
    SDL_FreeSurface(s);
    out.sides = std::string(l ? "left " : "") + (r ? "right " : "") + (t ? "top " : "") + (b ? "bottom" : "");
    return out;
}

TEST(ArtEdgesTest, NoPictureRunsPastItsBox) {
    engine::Platform platform(true);
    auto bleed = bleeding();
    std::string offenders;
    int checked = 0;
    for (auto& e : fs::directory_iterator(fs::path(NIMBLETON_SOURCE_DIR) / "assets/art")) {
        if (e.path().extension() != ".svg") continue;
        std::string id = e.path().stem().string();
        if (bleed.count(id)) continue;
        ++checked;
        Overflow o = overflowOf(readAll(e.path()));
        if (o.pixels > 0) offenders += "  " + id + ": " + std::to_string(o.pixels) + " px past the " + o.sides + "\n";
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(offenders.empty()) << "pictures cut by their own box:\n" << offenders;
}

}  // namespace
