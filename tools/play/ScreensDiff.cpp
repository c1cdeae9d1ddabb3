// screens_diff DIR_A DIR_B: compares the screenshots of two runs of a script pixel for pixel. For each
// picture of DIR_A (by name) it says whether DIR_B holds the same pixels, and where they differ: how
// many pixels, the largest difference of a channel, and the box around them (design pixels). Ends
// with the count of identical pictures; exits 0 when all are identical.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"

namespace {

namespace fs = std::filesystem;

// The picture in ARGB8888 with packed rows, or null.
SDL_Surface* readPicture(const fs::path& p) {
    SDL_RWops* rw = SDL_RWFromFile(p.c_str(), "rb");
    SDL_Surface* s = rw ? engine::image::load(rw, true) : nullptr;
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return c;
}

struct Comparison {
    bool sizesDiffer = false;
    long pixels = 0;  // that differ
    int largest = 0;  // channel difference
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Comparison compare(const SDL_Surface* a, const SDL_Surface* b) {
    Comparison c;
    if (a->w != b->w || a->h != b->h) {
        c.sizesDiffer = true;
        return c;
    }
    c.x0 = a->w;
    c.y0 = a->h;
    for (int y = 0; y < a->h; ++y) {
        auto* pa = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(a->pixels) + y * a->pitch);
        auto* pb = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(b->pixels) + y * b->pitch);
        for (int x = 0; x < a->w; ++x) {
            if (pa[x] == pb[x]) continue;
            int worst = 0;
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int((pa[x] >> sh) & 255) - int((pb[x] >> sh) & 255)));
            c.largest = std::max(c.largest, worst);
            ++c.pixels;
            c.x0 = std::min(c.x0, x);
            c.y0 = std::min(c.y0, y);
            c.x1 = std::max(c.x1, x);
            c.y1 = std::max(c.y1, y);
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screens_diff DIR_A DIR_B\n");
        return 2;
    }
    engine::Platform platform(true);
    engine::Run run;
    std::vector<fs::path> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(argv[1], ec))
        if (e.path().extension() == ".png") names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    int same = 0;
    for (auto& n : names) {
        SDL_Surface* a = readPicture(fs::path(argv[1]) / n);
        SDL_Surface* b = readPicture(fs::path(argv[2]) / n);
        if (!a || !b) {
            std::printf("%-40s %s\n", n.c_str(), a ? "missing in the second folder" : "unreadable");
        } else if (Comparison c = compare(a, b); c.sizesDiffer) {
            std::printf("%-40s sizes differ\n", n.c_str());
        } else if (c.pixels == 0) {
            ++same;
            std::printf("%-40s same\n", n.c_str());
        } else {
            std::printf("%-40s %ld pixels differ, by up to %d, in x %d..%d y %d..%d\n", n.c_str(), c.pixels,
                        c.largest, c.x0, c.x1, c.y0, c.y1);
        }
        if (a) SDL_FreeSurface(a);
        if (b) SDL_FreeSurface(b);
    }
    std::printf("%d of %zu pictures identical\n", same, names.size());
    return same == int(names.size()) ? 0 : 1;
}
