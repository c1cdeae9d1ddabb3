/*
 * Supplies random draws, colour arithmetic, distances and fades as static functions, with no state
 * but the per-run random source. Colour steps share one route: a packed RGB value goes to HSV,
 * hue, saturation and value are moved separately, and the result is cut back to whole channels and
 * packed again. Hues are wrapped into 0 to 359 before HSVtoRGB, which turns anything outside its
 * six sectors black. The fades change an object by one step per call and report when the end is
 * reached, so callers repeat them.
 */
#include "game/privacy/GM.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/App.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"

namespace nimbleton {

namespace {

// The random source of the run: a test's replacement, else a generator seeded per run.
struct RandomState {
    // Empty means that the generator below is used.
    std::function<double()> source;
    std::mt19937_64 gen{std::random_device{}()};
};
RandomState& randomState() { return engine::run().state<RandomState>(); }
std::function<double()>& source() { return randomState().source; }

double defaultRandom() { return std::uniform_real_distribution<double>(0.0, 1.0)(randomState().gen); }

// Whole results are cut toward zero; the tiny lift keeps 254.99999… from a product that is 255 in
// exact arithmetic.
int cut(double v) { return static_cast<int>(std::trunc(v + (v >= 0 ? 1e-9 : -1e-9))); }

int wrap360(int deg) {
    // The remainder keeps the sign of deg in C++, so -30 stays -30 and needs the added 360 to
    // become 330.
    int r = deg % 360;
    return r < 0 ? r + 360 : r;
}

}  // namespace

double GM::random() {
    double u = source() ? source()() : defaultRandom();
    // Written as a negation so that NaN from a replaced source also becomes 0.
    if (!(u >= 0)) u = 0;
    // The largest double below 1, which keeps the upper bound excluded.
    if (u >= 1) u = std::nextafter(1.0, 0.0);
    return u;
}

void GM::setRandomSource(std::function<double()> s) { source() = std::move(s); }

// Needs a count of at least 1: with 0 the fallback count - 1 would wrap to a huge index, which is
// why choose and shuffle test for an empty list first.
std::size_t GM::pick(std::size_t count) {
    auto i = static_cast<std::size_t>(random() * static_cast<double>(count));
    return i < count ? i : count - 1;
}

// --- colour ---

void GM::setColorHex(engine::DisplayObject* mc, std::uint32_t col) {
    auto rgb = HEXtoRGB(col);
    setColor(mc, rgb[0], rgb[1], rgb[2]);
}

void GM::setColor(engine::DisplayObject* mc, double R, double G, double B) {
    if (!mc) return;
    mc->colorTransform.redMultiplier = colorHex(R);
    mc->colorTransform.greenMultiplier = colorHex(G);
    mc->colorTransform.blueMultiplier = colorHex(B);
}

// Adding 0.5 before the floor rounds to the nearest hundredth: 128 gives 50.196, then 50, then
// 0.5; 255 gives exactly 1.
double GM::colorHex(double x) { return std::floor(x * 100.0 / 255.0 + 0.5) / 100.0; }

std::array<int, 3> GM::HEXtoRGB(std::uint32_t rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

// The channels are not masked, so each must lie in 0 to 255 or it spills into its neighbours'
// bits.
std::uint32_t GM::RGBToHEX(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

void GM::setRandomColor(engine::DisplayObject* mc) {
    if (!mc) return;
    // The draw runs from 70 to just under 275, so multipliers range from 0.27 to 1.08 and can
    // slightly brighten a channel.
    mc->colorTransform.redMultiplier = colorHex(70 + 205 * random());
    mc->colorTransform.greenMultiplier = colorHex(70 + 205 * random());
    mc->colorTransform.blueMultiplier = colorHex(70 + 205 * random());
}

std::array<double, 3> GM::RGBtoHSV(std::uint32_t rgb) {
    auto c = HEXtoRGB(rgb);
    double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double d = mx - mn;
    double s = mx > 0 ? d / mx : 0;
    double h = 0;
    // Greys and black have no spread between channels; they keep hue 0, which also avoids dividing
    // by d = 0.
    if (s > 0) {
        if (mx == r) {
            h = 60 * (g - b) / d;
        } else if (mx == g) {
            h = 60 * (b - r) / d + 120;
        } else {
            h = 60 * (r - g) / d + 240;
        }
        // Only the red case can go negative: 0xFF0080 gives about -30.1 and becomes 329.9.
        if (h < 0) h += 360;
    }
    return {h, s, mx};
}

std::array<int, 3> GM::HSVtoRGB(double H, double S, double V) {
    double sector = std::floor(H / 60);
    // Also rejects NaN and a hue of exactly 360, whose sector would be 6.
    if (!(sector >= 0 && sector <= 5)) return {0, 0, 0};
    // f is the position inside the 60-degree sector. For H = 90, S = V = 1 the sector is 1 and f
    // and q are 0.5, which gives {127, 255, 0}.
    double f = H / 60 - sector;
    double p = V * (1 - S), q = V * (1 - f * S), t = V * (1 - (1 - f) * S);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector)) {
        case 0: r = V, g = t, b = p; break;
        case 1: r = q, g = V, b = p; break;
        case 2: r = p, g = V, b = t; break;
        case 3: r = p, g = q, b = V; break;
        case 4: r = t, g = p, b = V; break;
        default: r = V, g = p, b = q; break;
    }
    auto channel = [](double v) { return std::clamp(cut(v * 255), 0, 255); };
    return {channel(r), channel(g), channel(b)};
}

// Takes the middle of the shorter arc: from 350 to 10 the difference of -340 becomes 20, and 350 +
// 10 wraps to 0. One correction is enough for hues from 0 to 360.
int GM::midHueColor(double frm, double to) {
    int f = cut(frm), t = cut(to);
    int d = t - f;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return wrap360(cut(f + d / 2.0));
}

int GM::rotationF(double frm, double to) {
    int f = cut(frm), t = cut(to);
    double d = t - f;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    // Moves a tenth of the way plus 2 degrees, so 350 towards 10 gives 354. The constant keeps
    // small differences moving; a difference of at most 1 is closed at once. Cutting may pass the
    // target by one: 10 towards 8 gives 7.8, cut to 7, and the next call returns 8.
    if (d > 1) {
        d = d * 0.1 + 2;
    } else if (d < -1) {
        d = d * 0.1 - 2;
    }
    return wrap360(cut(f + d));
}

// One fade step: the returned colour is meant to come back as colNow. A null mc is skipped by
// setColor, and the colour is still returned.
std::uint32_t GM::updCol(engine::DisplayObject* mc, std::uint32_t colNow, std::uint32_t colNeed) {
    auto a = RGBtoHSV(colNow), b = RGBtoHSV(colNeed);
    double h = rotationF(a[0], b[0]);
    double s = a[1] + (b[1] - a[1]) / 10;
    double v = a[2] + (b[2] - a[2]) / 10;
    auto rgb = HSVtoRGB(h, s, v);
    std::uint32_t col = RGBToHEX(rgb[0], rgb[1], rgb[2]);
    setColorHex(mc, col);
    return col;
}

std::uint32_t GM::middleCol(std::uint32_t colNow, std::uint32_t colNeed) {
    auto b = RGBtoHSV(colNeed);
    // From white the target is taken at once, with no mixing; the top byte of colNow is ignored.
    if ((colNow & 0xFFFFFF) == 0xFFFFFF) {
        auto rgb = HSVtoRGB(b[0], b[1], b[2]);
        return RGBToHEX(rgb[0], rgb[1], rgb[2]);
    }
    auto a = RGBtoHSV(colNow);
    double h, s, v;
    if (colNeed != 0 && colNeed != 0xFFFFFF) {
        h = midHueColor(a[0], b[0]);
        s = a[1] + (b[1] - a[1]) / 2;
        v = a[2] + (b[2] - a[2]) / 4;
    } else {
        // Black and white carry no hue of their own, so the present hue stays. Red towards black
        // gives saturation 2/3 and value 1/2, which is 0x7F2A2A.
        h = a[0];
        s = a[1] + (b[1] - a[1]) / 3;
        v = a[2] + (b[2] - a[2]) / 2;
    }
    auto rgb = HSVtoRGB(h, s, v);
    return RGBToHEX(rgb[0], rgb[1], rgb[2]);
}

// --- geometry ---

double GM::pdis2(double x1, double y1, double x2, double y2) { return std::fabs(x2 - x1) + std::fabs(y2 - y1); }

// The fraction is dropped, so points 1 apart on both axes are at distance 1, not 1.41.
int GM::pdis(double x1, double y1, double x2, double y2) {
    return static_cast<int>(std::trunc(std::hypot(x2 - x1, y2 - y1)));
}

int GM::pdir(double x1, double y1, double x2, double y2) {
    // The authoring tool's constant, kept so that directions match the ones the art was tuned with.
    int a = static_cast<int>(std::trunc(std::atan2(y2 - y1, x2 - x1) * 57.32));
    // atan2 is positive below the start point because y grows downward; the flip makes straight up
    // 90 and straight down 270.
    if (a > 0) return 360 - a;
    return -a;
}

// --- screen objects ---

bool GM::hitM(const engine::DisplayObject* spr, bool sFlg) {
    if (!spr) return false;
    const engine::Stage* stage = spr->stage();
    if (!stage) {
        // An object that is off the stage is tested against the pointer of the running app's
        // stage; with no app there is no hit.
        auto* app = engine::App::current();
        if (!app) return false;
        stage = &app->stage();
    }
    return spr->hitTestPoint(stage->mouseX, stage->mouseY, sFlg);
}

bool GM::fadeIn(engine::DisplayObject* spr, double num, double scl) {
    if (!spr) return false;
    spr->visible = true;
    spr->alpha = std::min(1.0, spr->alpha + num);
    if (scl != 0) {
        // scaleX is copied from scaleY, so a non-zero scl also evens out an object that was
        // stretched on one axis.
        spr->scaleY += scl;
        spr->scaleX = spr->scaleY;
    }
    return spr->alpha >= 1;
}

bool GM::fadeOut(engine::DisplayObject* spr, double num, double scl) {
    if (!spr) return false;
    spr->alpha -= num;
    if (spr->alpha < 0) {
        spr->alpha = 0;
        spr->visible = false;
    }
    if (scl != 0) {
        // A negative scl shrinks the object while it fades.
        spr->scaleY += scl;
        spr->scaleX = spr->scaleY;
    }
    return spr->alpha <= 0;
}

}  // namespace nimbleton
