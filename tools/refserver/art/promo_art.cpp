// promo_art OUT_DIR: draws the pictures of the reference promotion server (an icon per catalogue game and
// the two banner backgrounds) as SVG in the game's style and writes them as PNG. Run by hand when the
// catalogue changes; the PNGs are kept in data/promo/images/.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The outline colour of the shape helpers, used also as the fill of pupils, dark spots and
// shadows.
const char* const kLine = "#3B2A20";

// One row per picture. The members point to string literals, so nothing here is owned or freed.
struct Icon {
    const char* file;
    const char* bg;
    // The main fill, though not of the same part in each animal: the snail wears it on its shell,
    // the turtle on its head.
    const char* body;
    // Selects the branch in animal(). A name that matches none is drawn as the snail, without an
    // error.
    const char* kind;
};

// A new kind needs its own branch in animal() as well as a row here.
const std::vector<Icon> kIcons = {
    {"icon_puddle_jump.png", "#8FD3F4", "#7BD389", "frog"},
    {"icon_owl_night.png", "#5B6CC9", "#C99A6B", "owl"},
    {"icon_bubble_fish.png", "#BFE8FF", "#FFB84D", "fish"},
    {"icon_teddy_tea.png", "#FF8FAB", "#C98B5B", "bear"},
    {"icon_kitten_kite.png", "#FFD166", "#F4A259", "cat"},
    {"icon_bunny_garden.png", "#7BD389", "#F6F0E8", "bunny"},
    {"icon_duckling_boats.png", "#8FD3F4", "#FFD166", "duck"},
    {"icon_turtle_trail.png", "#F6D7A7", "#7BD389", "turtle"},
    {"icon_fox_bakery.png", "#FFD38A", "#FF8A3D", "fox"},
    {"icon_penguin_slide.png", "#BFE8FF", "#4A5568", "penguin"},
    {"icon_ladybug_dots.png", "#9AD576", "#FF5A5F", "ladybug"},
    {"icon_snail_mail.png", "#FFB7C9", "#E3B37A", "snail"},
};

// std::to_string writes 2.5 as "2.500000", which SVG reads. It follows the C locale, and a decimal
// comma would spoil the coordinates, so the program keeps the default locale. A stroke width of 0
// draws no outline.
std::string circle(double cx, double cy, double r, const std::string& fill, double sw = 6) {
    return "<circle cx='" + std::to_string(cx) + "' cy='" + std::to_string(cy) + "' r='" + std::to_string(r) +
           "' fill='" + fill + "' stroke='" + kLine + "' stroke-width='" + std::to_string(sw) + "'/>";
}
std::string ellipse(double cx, double cy, double rx, double ry, const std::string& fill, double sw = 6) {
    return "<ellipse cx='" + std::to_string(cx) + "' cy='" + std::to_string(cy) + "' rx='" +
           std::to_string(rx) + "' ry='" + std::to_string(ry) + "' fill='" + fill + "' stroke='" + kLine +
           "' stroke-width='" + std::to_string(sw) + "'/>";
}
// The fill "none" leaves just the stroked line, as for a smile. An open path with a colour is
// filled as if closed, but its outline follows only the drawn curve.
std::string path(const std::string& d, const std::string& fill, double sw = 6) {
    return "<path d='" + d + "' fill='" + fill + "' stroke='" + kLine + "' stroke-width='" +
           std::to_string(sw) + "' stroke-linejoin='round' stroke-linecap='round'/>";
}

// Big friendly eyes, cheeks and a smile on a face centred at (96, 104).
std::string face(double eyeY = 96, bool beak = false, const char* beakColour = "#FFB84D") {
    std::string s;
    s += circle(74, eyeY, 13, "#FFFFFF", 4) + circle(118, eyeY, 13, "#FFFFFF", 4);
    // Pupils and glints are placed relative to the whites: with eyeY 96 the left white is at (74,
    // 96), its pupil at (77, 98) and its glint at (79, 95).
    s += "<circle cx='77' cy='" + std::to_string(eyeY + 2) + "' r='7' fill='" + kLine + "'/>";
    s += "<circle cx='121' cy='" + std::to_string(eyeY + 2) + "' r='7' fill='" + kLine + "'/>";
    s += "<circle cx='79' cy='" + std::to_string(eyeY - 1) + "' r='2.5' fill='#FFFFFF'/>";
    s += "<circle cx='123' cy='" + std::to_string(eyeY - 1) + "' r='2.5' fill='#FFFFFF'/>";
    // Cheeks and mouth have fixed places, so eyeY moves the eyes alone. The frog passes 70 to lift
    // them onto the bumps centred at y 66.
    s += "<circle cx='62' cy='128' r='9' fill='#FF8FAB' opacity='0.6'/><circle cx='130' cy='128' r='9' "
         "fill='#FF8FAB' opacity='0.6'/>";
    if (beak) {
        s += path("M84 118 Q96 108 108 118 Q96 134 84 118 Z", beakColour, 4);
    } else {
        // The smile is an open curve and must not be filled, or the area above it would be
        // coloured too.
        s += path("M82 124 Q96 138 110 124", "none", 5);
    }
    return s;
}

std::string animal(const Icon& icon) {
    const std::string k = icon.kind, c = icon.body;
    // SVG paints in document order, so the shapes are appended from back to front: ears and tails
    // first, then the body, then the face. Changing the order hides parts.
    std::string s;
    if (k == "frog") {
        s += circle(70, 66, 22, c) + circle(122, 66, 22, c) + ellipse(96, 112, 62, 50, c) + face(70);
    } else if (k == "owl") {
        s += path("M44 60 L62 86 L40 90 Z", c) + path("M148 60 L130 86 L152 90 Z", c);
        s += ellipse(96, 112, 58, 58, c) + ellipse(96, 128, 34, 30, "#F6D7A7", 4) + face(98, true);
    } else if (k == "fish") {
        s += path("M150 104 L182 76 L182 132 Z", c) + ellipse(92, 104, 64, 48, c);
        s += path("M84 58 Q100 40 116 60", c, 5) + face(96);
    } else if (k == "bear") {
        s += circle(54, 62, 20, c) + circle(138, 62, 20, c) + circle(96, 108, 58, c);
        s += ellipse(96, 128, 24, 18, "#F6D7A7", 4) + face(96);
    } else if (k == "cat") {
        s +=
            path("M46 86 L56 36 L88 64 Z", c) + path("M146 86 L136 36 L104 64 Z", c) + circle(96, 110, 56, c);
        s += face(100);
    } else if (k == "bunny") {
        s += ellipse(74, 52, 14, 40, c) + ellipse(118, 52, 14, 40, c);
        // The inner ears have no outline, and the head drawn next covers the lower ends of both
        // ear shapes.
        s += ellipse(74, 52, 6, 28, "#FF8FAB", 0) + ellipse(118, 52, 6, 28, "#FF8FAB", 0);
        s += circle(96, 116, 54, c) + face(108);
    } else if (k == "duck") {
        s += circle(96, 108, 58, c) + path("M92 52 Q96 36 104 50", c, 5) + face(96, true, "#FF8A3D");
    } else if (k == "turtle") {
        // The wide shell has a fixed green and comes first, so the head overlaps its upper edge.
        s += ellipse(96, 146, 76, 30, "#4FAF6A") + circle(50, 146, 8, "#7BD389", 3) +
             circle(142, 146, 8, "#7BD389", 3);
        s += circle(96, 100, 48, c) + face(96);
    } else if (k == "fox") {
        s += path("M40 92 L50 32 L86 62 Z", c) + path("M152 92 L142 32 L106 62 Z", c);
        s += path("M40 88 Q96 40 152 88 Q150 150 96 160 Q42 150 40 88 Z", c);
        s += path("M60 120 Q96 170 132 120 Q96 136 60 120 Z", "#FFFFFF", 4) + face(96);
    } else if (k == "penguin") {
        s += ellipse(96, 108, 58, 62, c) + ellipse(96, 118, 40, 46, "#FFFFFF", 4) + face(100, true);
    } else if (k == "ladybug") {
        // The dark head goes behind the body, which hides its lower part and leaves a cap showing
        // on top.
        s += circle(96, 60, 26, kLine, 0) + circle(96, 114, 58, c);
        s += circle(62, 138, 9, kLine, 0) + circle(130, 138, 9, kLine, 0) + circle(96, 156, 7, kLine, 0);
        s += face(100);
    } else {  // snail
        s += path("M30 150 Q40 120 80 130 L160 130 Q176 150 160 160 L40 160 Q28 160 30 150 Z", "#FFD38A");
        // Lower-case commands are relative. From the shell's centre (110, 100) the line moves to x
        // 96, arcs to 124 with radius 14 and then back to 76 with radius 24, which makes a spiral
        // inside the shell's radius of 42.
        s +=
            circle(110, 100, 42, c) + path("M110 100 m-14 0 a14 14 0 1 1 28 0 a24 24 0 1 1 -48 0", "none", 5);
        // The snail's head is off to the left, so it has its own small eyes and mouth; face()
        // draws for the middle of the picture.
        s += circle(52, 112, 26, "#FFD38A") + circle(46, 108, 6, kLine, 0) + circle(60, 108, 6, kLine, 0);
        s += path("M44 122 Q52 130 62 122", "none", 4);
    }
    return s;
}

// A stroke is centred on its edge, so the tile inset by 6 with a stroke of 6 leaves 3 units free
// at the border. The ground shadow precedes the animal and so lies beneath it.
std::string iconSvg(const Icon& icon) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='192' height='192' viewBox='0 0 192 192'>"
           "<rect x='6' y='6' width='180' height='180' rx='40' fill='" +
           std::string(icon.bg) + "' stroke='" + kLine +
           "' stroke-width='6'/>"
           "<ellipse cx='96' cy='174' rx='60' ry='8' fill='" +
           kLine + "' opacity='0.2'/>" + animal(icon) + "</svg>";
}

// A sky with soft hills, clouds and a sun: the frame that the banner's thumbs sit on.
std::string bannerSvg(int w, int h) {
    std::string W = std::to_string(w), H = std::to_string(h);
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='" + W + "' height='" + H +
                    "' viewBox='0 0 " + W + " " + H + "'>";
    s += "<defs><linearGradient id='sky' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='#BFE8FF'/>"
         "<stop offset='1' stop-color='#8FD3F4'/></linearGradient></defs>";
    // The inset of 5 less half the stroke of 8 keeps the frame 1 unit inside the picture, so the
    // outline is not clipped.
    s += "<rect x='5' y='5' width='" + std::to_string(w - 10) + "' height='" + std::to_string(h - 10) +
         "' rx='36' fill='url(#sky)' stroke='" + kLine + "' stroke-width='8'/>";
    // The orientation picks the layout: clouds side by side in a wide banner, stacked in a tall
    // one.
    bool wide = w > h;
    // This puts the sun at (690, 70) for 780 by 300 and at (230, 80) for 300 by 780.
    double sx = wide ? w - 90 : w - 70, sy = wide ? 70 : 80;
    s += circle(sx, sy, 34, "#FFD166");
    for (int i = 0; i < 3; ++i) {
        // At those sizes the clouds are centred at x 120, 340 and 560 in the wide banner, and at x
        // 100, 200 and 100 with y 180, 400 and 620 in the tall one.
        double cx = wide ? 120 + i * 220 : w / 2.0 + (i % 2 ? 50 : -50);
        double cy = wide ? 60 + (i % 2) * 30 : 180 + i * 220;
        s += ellipse(cx, cy, 48, 20, "#FFFFFF", 4) + ellipse(cx + 24, cy - 12, 28, 18, "#FFFFFF", 4);
    }
    // T mirrors the control point of the Q before it, so a rise is followed by a dip. For 780 by
    // 300 the control (260, 180) is reflected about (390, 240) to (520, 300). The rest of the path
    // runs down the right side and back along the bottom with rounded corners.
    s +=
        path("M10 " + std::to_string(h - 60) + " Q" + std::to_string(w / 3) + " " + std::to_string(h - 120) +
                 " " + std::to_string(w / 2) + " " + std::to_string(h - 60) + " T" + std::to_string(w - 10) +
                 " " + std::to_string(h - 70) + " L" + std::to_string(w - 10) + " " + std::to_string(h - 30) +
                 " Q" + std::to_string(w - 10) + " " + std::to_string(h - 10) + " " + std::to_string(w - 40) +
                 " " + std::to_string(h - 10) + " L40 " + std::to_string(h - 10) + " Q10 " +
                 std::to_string(h - 10) + " 10 " + std::to_string(h - 40) + " Z",
             "#7BD389");
    s += "</svg>";
    return s;
}

bool writePng(const std::string& svg, int w, int h, const std::string& file) {
    // The stream reads the string's own memory without a copy, so svg must stay alive until the
    // load is done.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    // The loader leaves the stream open, so it is closed here, before the check, for success and
    // failure alike.
    SDL_RWclose(rw);
    if (!s) {
        std::fprintf(stderr, "promo_art: %s: %s\n", file.c_str(), IMG_GetError());
        return false;
    }
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

// Exits with 2 for wrong usage, 1 if a picture failed and 0 otherwise. OUT_DIR has to exist, as
// nothing here creates it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: promo_art OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    // The call stands left of "&& ok", so one failed picture does not stop the others from being
    // written.
    for (const Icon& icon : kIcons) ok = writePng(iconSvg(icon), 192, 192, out + "/" + icon.file) && ok;
    // The size is passed twice, for the drawing and for the raster, and the two must agree to keep
    // the scale at one.
    ok = writePng(bannerSvg(780, 300), 780, 300, out + "/banner_h.png") && ok;
    ok = writePng(bannerSvg(300, 780), 300, 780, out + "/banner_v.png") && ok;
    return ok ? 0 : 1;
}
