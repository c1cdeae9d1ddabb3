// The colour and geometry helpers of the consent package.
#include "game/privacy/GM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/display/Sprite.h"

namespace nimbleton {
namespace {

// Fixes the random draws for a test.
class FixedRandom {
public:
    explicit FixedRandom(std::initializer_list<double> us) : us_(us) {
        GM::setRandomSource([this] {
            double u = us_.empty() ? 0 : us_.front();
            if (!us_.empty()) us_.pop_front();
            return u;
        });
    }
    ~FixedRandom() { GM::setRandomSource({}); }

private:
    std::deque<double> us_;
};

TEST(GMTest, TintsWithTwoDecimalMultipliers) {
    EXPECT_DOUBLE_EQ(GM::colorHex(255), 1);
    EXPECT_DOUBLE_EQ(GM::colorHex(128), 0.5);
    EXPECT_DOUBLE_EQ(GM::colorHex(0), 0);
    EXPECT_DOUBLE_EQ(GM::colorHex(151), 0.59);
    EXPECT_EQ(GM::HEXtoRGB(0xFF9715), (std::array<int, 3>{255, 151, 21}));
    EXPECT_EQ(GM::RGBToHEX(255, 151, 21), 0xFF9715u);
    engine::Sprite s;
    s.colorTransform.redOffset = 10;
    s.colorTransform.alphaMultiplier = 0.5;
    GM::setColorHex(&s, 0xFF9715);
    EXPECT_DOUBLE_EQ(s.colorTransform.redMultiplier, 1);
    EXPECT_DOUBLE_EQ(s.colorTransform.greenMultiplier, 0.59);
    EXPECT_DOUBLE_EQ(s.colorTransform.blueMultiplier, 0.08);
    // Offsets and alpha stay.
    EXPECT_DOUBLE_EQ(s.colorTransform.redOffset, 10);
    EXPECT_DOUBLE_EQ(s.colorTransform.alphaMultiplier, 0.5);
    {
        FixedRandom r({0, 0.5, 0.9999});
        GM::setRandomColor(&s);
    }
    EXPECT_DOUBLE_EQ(s.colorTransform.redMultiplier, GM::colorHex(70));
    EXPECT_DOUBLE_EQ(s.colorTransform.greenMultiplier, GM::colorHex(172.5));
    EXPECT_DOUBLE_EQ(s.colorTransform.blueMultiplier, GM::colorHex(70 + 205 * 0.9999));
    GM::setColorHex(nullptr, 0);  // no object: nothing happens
}

TEST(GMTest, HueSaturationValue) {
    struct Case {
        uint32_t rgb;
        double h, s, v;
    };
    const Case cases[] = {
        {0xFF0000, 0, 1, 1},     {0x00FF00, 120, 1, 1}, {0x0000FF, 240, 1, 1},
        {0xFF00FF, 300, 1, 1},   {0x808080, 0, 0, 128 / 255.0},
        {0xFFFF00, 60, 1, 1},    // red and green tie: red decides the sector
        {0x00FFFF, 180, 1, 1},   // green and blue tie: green decides
        {0xFF0080, 360 - 60 * 128 / 255.0, 1, 1},  // a hue below 0 gets 360 added
        {0x000000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto hsv = GM::RGBtoHSV(c.rgb);
        EXPECT_NEAR(hsv[0], c.h, 1e-9) << std::hex << c.rgb;
        EXPECT_NEAR(hsv[1], c.s, 1e-9) << std::hex << c.rgb;
        EXPECT_NEAR(hsv[2], c.v, 1e-9) << std::hex << c.rgb;
        auto back = GM::HSVtoRGB(hsv[0], hsv[1], hsv[2]);
        EXPECT_EQ(GM::RGBToHEX(back[0], back[1], back[2]), c.rgb) << std::hex << c.rgb;
    }
    // Sectors outside 0 to 5 give black.
    EXPECT_EQ(GM::HSVtoRGB(360, 1, 1), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(GM::HSVtoRGB(-1, 1, 1), (std::array<int, 3>{0, 0, 0}));
    // Whole numbers are cut: 0.5 × 255 is 127.
    EXPECT_EQ(GM::HSVtoRGB(0, 0, 0.5), (std::array<int, 3>{127, 127, 127}));
}

TEST(GMTest, HueStepsAndColourFades) {
    struct Case {
        double frm, to;
        int mid, step;
    };
    const Case cases[] = {
        {350, 10, 0, 354},   // the shorter way crosses 0
        {10, 350, 0, 6},
        {0, 90, 45, 11},     // 90 × 0.1 + 2
        {0, 355, 358, 358},  // halfway is -2.5 and a step -5 × 0.1 - 2 = -2.5: both cut to -2, wrapped
        {10, 11, 10, 11},    // a difference of 1 lands at once
        {20.9, 21.7, 20, 21},  // both taken as whole degrees
        {0, 180, 90, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GM::midHueColor(c.frm, c.to), c.mid) << c.frm << "->" << c.to;
        EXPECT_EQ(GM::rotationF(c.frm, c.to), c.step) << c.frm << "->" << c.to;
    }
    engine::Sprite s;
    // Red toward blue: the hue turns 14 the shorter way (to 346), saturation and value stay 1.
    EXPECT_EQ(GM::updCol(&s, 0xFF0000, 0x0000FF), 0xFF003Bu);
    EXPECT_DOUBLE_EQ(s.colorTransform.blueMultiplier, GM::colorHex(0x3B));
    EXPECT_EQ(GM::middleCol(0xFF0000, 0x0000FF), 0xFF00FFu);  // the midway hue
    EXPECT_EQ(GM::middleCol(0xFF0000, 0x000000), 0x7F2A2Au);  // toward black: a third and a half
    EXPECT_EQ(GM::middleCol(0xFFFFFF, 0x3366CC), 0x3366CCu);  // from white: the target itself
}

TEST(GMTest, DistancesAndDirections) {
    EXPECT_DOUBLE_EQ(GM::pdis2(1, 2, 4, -2), 7);
    EXPECT_EQ(GM::pdis(0, 0, 3, 4), 5);
    EXPECT_EQ(GM::pdis(0, 0, 1, 1), 1);
    struct Case {
        double x2, y2;
        int dir;
    };
    const Case cases[] = {
        {1, 0, 0},
        {0, -1, 90},    // up the screen
        {-1, 0, 180},
        {0, 1, 270},
        {1, -1, 45},
        // 1.5705 rad × 57.32 = 90.02 → 90, where 180/π would give 89.98 → 89 and so 271.
        {0.000296, 1.0, 270},
    };
    for (const auto& c : cases) EXPECT_EQ(GM::pdir(0, 0, c.x2, c.y2), c.dir) << c.x2 << "," << c.y2;
}

TEST(GMTest, ChooseAndShuffleUseTheRandomSource) {
    {
        FixedRandom r({0.5, 0.0, 0.9999});
        EXPECT_EQ(GM::choose(10, 20, 30, 40), 30);
        EXPECT_EQ(GM::choose(10, 20, 30, 40), 10);
        EXPECT_EQ(GM::choose(std::vector<std::string>{"a", "b"}), "b");
    }
    {
        // Twenty swaps; with these draws only the first one moves anything (positions 0 and 2).
        FixedRandom r({0.0, 0.7});
        std::vector<int> v{1, 2, 3};
        GM::shuffle(v);
        EXPECT_EQ(v, (std::vector<int>{3, 2, 1}));
    }
    std::vector<int> v{1, 2, 3, 4, 5};
    GM::shuffle(v);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(GMTest, FadesAndThePointerHit) {
    engine::Sprite s;
    s.alpha = 0.5;
    s.visible = false;
    EXPECT_FALSE(GM::fadeIn(&s, 0.25, 0.1));
    EXPECT_TRUE(s.visible);
    EXPECT_DOUBLE_EQ(s.alpha, 0.75);
    EXPECT_DOUBLE_EQ(s.scaleY, 1.1);
    EXPECT_DOUBLE_EQ(s.scaleX, 1.1);
    EXPECT_TRUE(GM::fadeIn(&s, 0.5));
    EXPECT_DOUBLE_EQ(s.alpha, 1);
    EXPECT_FALSE(GM::fadeOut(&s, 0.6));
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(GM::fadeOut(&s, 0.6, -0.1));
    EXPECT_DOUBLE_EQ(s.alpha, 0);
    EXPECT_FALSE(s.visible);
    EXPECT_DOUBLE_EQ(s.scaleX, 1.0);

    engine::Platform platform(true);
    engine::App app(std::make_unique<engine::HeadlessBackend>(), 30);
    auto dot = std::make_shared<engine::Sprite>();
    dot->graphics.beginFill(0xFF0000);
    dot->graphics.drawCircle(100, 100, 50);
    app.stage().addChild(dot);
    app.pointerMove(100, 100);
    EXPECT_TRUE(GM::hitM(dot.get()));
    app.pointerMove(55, 55);  // inside the box, outside the circle
    EXPECT_FALSE(GM::hitM(dot.get()));
    EXPECT_TRUE(GM::hitM(dot.get(), false));
    EXPECT_FALSE(GM::hitM(nullptr));
}

}  // namespace
}  // namespace nimbleton
