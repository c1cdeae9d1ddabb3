#pragma once
// Class-level colour and geometry helpers of the consent package: tints with two-decimal multipliers,
// RGB and HSV conversions, hue steps for colour fades, distances and directions, fades, and the one
// random source that every random draw of the package goes through (tests fix it).
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/display/DisplayObject.h"

namespace nimbleton {

class GM {
public:
    // --- random draws ---
    // A uniform number from 0 (included) to 1 (excluded).
    static double random();
    // Replaces the source; an empty function restores the default generator.
    static void setRandomSource(std::function<double()> source);

    // --- colour ---
    static void setColorHex(engine::DisplayObject* mc, std::uint32_t col);
    static void setColor(engine::DisplayObject* mc, double R, double G, double B);
    // x × 100 / 255 rounded to a whole number, divided by 100.
    static double colorHex(double x);
    static std::array<int, 3> HEXtoRGB(std::uint32_t rgb);
    static std::uint32_t RGBToHEX(int r, int g, int b);
    static void setRandomColor(engine::DisplayObject* mc);
    // Hue in degrees, saturation and value from 0 to 1.
    static std::array<double, 3> RGBtoHSV(std::uint32_t rgb);
    static std::array<int, 3> HSVtoRGB(double H, double S, double V);
    static int midHueColor(double frm, double to);
    static int rotationF(double frm, double to);
    static std::uint32_t updCol(engine::DisplayObject* mc, std::uint32_t colNow, std::uint32_t colNeed);
    static std::uint32_t middleCol(std::uint32_t colNow, std::uint32_t colNeed);

    // --- lists ---
    // One of the values, at index ⌊u × count⌋; a default value for an empty list.
    template <class T>
    static T choose(const std::vector<T>& values) {
        if (values.empty()) return T{};
        return values[pick(values.size())];
    }
    template <class T, class... Rest>
    static T choose(T first, Rest... rest) {
        return choose(std::vector<T>{first, static_cast<T>(rest)...});
    }
    // 20 swaps of two positions drawn at random.
    template <class T>
    static void shuffle(std::vector<T>& arr) {
        if (arr.empty()) return;
        for (int i = 0; i < 20; ++i) {
            std::size_t a = pick(arr.size());
            std::size_t b = pick(arr.size());
            std::swap(arr[a], arr[b]);
        }
    }

    // --- geometry ---
    static double pdis2(double x1, double y1, double x2, double y2);
    static int pdis(double x1, double y1, double x2, double y2);
    // Whole degrees counter-clockwise from the right, on a screen whose y grows downward.
    static int pdir(double x1, double y1, double x2, double y2);

    // --- screen objects ---
    // Whether the pointer's screen position hits spr: its shape, or its box when sFlg is false.
    static bool hitM(const engine::DisplayObject* spr, bool sFlg = true);
    // True once alpha reaches 1.
    static bool fadeIn(engine::DisplayObject* spr, double num, double scl = 0);
    // True once alpha reaches 0 (the object is then hidden).
    static bool fadeOut(engine::DisplayObject* spr, double num, double scl = 0);

private:
    // ⌊u × count⌋, held inside the list should a source ever return 1.
    static std::size_t pick(std::size_t count);
};

}  // namespace nimbleton
