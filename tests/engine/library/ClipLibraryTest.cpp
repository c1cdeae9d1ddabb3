/*
 * Checks that a library loaded from JSON builds clips that follow their timelines, reports bad
 * input, and draws without rasterizing art again needlessly. Three tests load the same small JSON
 * text into a Library of their own and create the symbol Blink from it. The last test loads the
 * game's real assets into the library of the current run, so it changes shared state. The tests
 * that draw or load those assets start SDL's video first and shut it down at the end.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Shape.h"
#include "engine/library/Library.h"
#include "engine/library/LibraryText.h"
#include "game/Bootstrap.h"

using namespace engine;

namespace {
// The view box is centred on the origin, so the circle is too. Single quotes around the attributes
// let the text stand inside a JSON string without escapes.
const char* kCircleSvg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-10 -10 20 20'><circle r='9' fill='#FF8FAB'/></svg>";

// On layer a, the child first gives way at frame 2 to second, which is at x 10 there and at 30 on
// frame 3. Layer b has one keyframe, so inner stays throughout. Frame 3 carries both the stop
// action and the label end.
std::string clipJson() {
    return std::string(R"({"art": {"dot": ")") + kCircleSvg + R"("},
      "symbols": {
        "Blink": {"frames": 3, "actions": {"3": "stop"}, "labels": {"end": 3},
          "layers": [
            {"name": "a", "keyframes": [
              {"frame": 1, "children": [{"art": "dot", "name": "first", "x": 0}]},
              {"frame": 2, "children": [{"art": "dot", "name": "second", "x": 10, "tween": true}]},
              {"frame": 3, "children": [{"art": "dot", "name": "second", "x": 30}]}]},
            {"name": "b", "keyframes": [{"frame": 1, "children": [{"symbol": "Inner", "name": "inner", "frame": 2}]}]}
          ]},
        "Inner": {"frames": 2, "children": [{"art": "dot"}]}
      }})";
}
}  // namespace

TEST(ClipTest, FrameActionsRunOnEveryArrivalAndKeyframeChildrenLive) {
    Library lib;
    ASSERT_TRUE(lib.loadJson(clipJson(), "test.json", ".").empty());
    auto clip = lib.createAs<MovieClip>("Blink");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->totalFrames(), 3);
    ASSERT_TRUE(clip->getChildByName("first"));
    auto inner = clip->child<MovieClip>("inner");
    ASSERT_TRUE(inner);
    // The child's entry in the JSON asks for frame 2, so the nested clip stands there and does not
    // play, although Inner has two frames.
    EXPECT_EQ(inner->currentFrame(), 2);
    EXPECT_FALSE(inner->isPlaying());

    int arrivals = 0;
    clip->addFrameScript(2, [&] { ++arrivals; });
    clip->advanceFrame();  // first tick: frame 1's own script (none)
    clip->advanceFrame();  // plays into frame 2
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(clip->getChildByName("first"));
    auto second = clip->getChildByName("second");
    ASSERT_TRUE(second);
    clip->advanceFrame();  // frame 3: same object, moved; the built-in stop holds it
    EXPECT_EQ(clip->getChildByName("second"), second);
    EXPECT_DOUBLE_EQ(second->x, 30);
    EXPECT_FALSE(clip->isPlaying());
    clip->gotoAndStop(2);  // arriving again by goto runs the action again
    EXPECT_EQ(arrivals, 2);
    clip->gotoAndStop("end");
    EXPECT_EQ(clip->currentFrame(), 3);

    // A goto inside a frame action wins over the goto that led there.
    clip->addFrameScript(2, [&] { clip->gotoAndStop(1); });
    // Frame 2's script sends the clip to frame 1 while this call is still arriving. The clip
    // therefore ends stopped on 1, with the children of keyframe 1, instead of playing on from 2.
    clip->gotoAndPlay(2);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_TRUE(clip->getChildByName("first"));
}

TEST(ClipTest, GameClassGetsItsDrawnChildrenBeforeConstruct) {
    struct Game : LibraryClip {
        bool sawInner = false;
        void construct() override { sawInner = getChildByName("inner") != nullptr; }
    };
    Library lib;
    ASSERT_TRUE(lib.loadJson(clipJson(), "test.json", ".").empty());
    // Registering has to come before create, which then makes a Game for this name; the cast below
    // would give null for a plain clip.
    lib.registerClass<Game>("Blink");
    auto g = std::dynamic_pointer_cast<Game>(lib.create("Blink"));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->sawInner);
    EXPECT_EQ(g->className, "Blink");
    LogCapture cap;
    EXPECT_EQ(lib.create("Nope"), nullptr);
    EXPECT_TRUE(cap.contains("Nope"));
}

TEST(ClipTest, BadLibraryInputIsALoadErrorNamingFileAndSymbol) {
    struct Case {
        std::string json, mustName;
    };
    // Each input is paired with a text that the first error must contain besides the file's name:
    // the missing art's name, or the symbol or art entry at fault.
    std::vector<Case> cases = {
        {"{ not json", "bad.json"},
        {R"({"symbols": {"A": {"children": [{"art": "missing_art"}]}}})", "missing_art"},
        {R"({"symbols": {"A": {"children": [{"svg": "<svg width='10'><circle r='4'/></svg>"}]}}})", "\"A\""},
        {R"({"art": {"x": "<html></html>"}, "symbols": {}})", "art \"x\""},
    };
    for (auto& c : cases) {
        Library lib;
        // Set before the load, because no symbol is created in this test and bad art has to come
        // out as an error of loadJson itself.
        lib.probeArt = true;
        LogCapture cap;
        auto errors = lib.loadJson(c.json, "bad.json", "/nonexistent");
        ASSERT_FALSE(errors.empty()) << c.json;
        EXPECT_NE(errors[0].find("bad.json"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.mustName), std::string::npos) << errors[0];
    }
}

TEST(ClipTest, MovingAndFadingNeverRasterizesAgain) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    Library lib;
    ASSERT_TRUE(lib.loadJson(clipJson(), "test.json", ".").empty());
    auto clip = lib.createAs<MovieClip>("Blink");
    BitmapData target(200, 200);
    // This first draw rasterizes the art for the scale step that the loop below stays in, so the
    // count taken next is the one to hold.
    target.draw(*clip, Matrix::translate(100, 100) * Matrix::scale(1.1, 1.1));
    uint64_t before = VectorArt::rasterizations();
    // Over the 20 passes the horizontal scale goes from 1.05 to 1.145 and alpha from 1 down to
    // 0.24, while the position changes too.
    for (int i = 0; i < 20; ++i) {
        clip->x = i * 3;
        clip->alpha = 1.0 - i * 0.04;
        target.draw(*clip, Matrix::translate(100 + i, 100) * Matrix::scale(1.05 + i * 0.005, 1.05));  // same scale step
    }
    EXPECT_EQ(VectorArt::rasterizations(), before);
    target.draw(*clip, Matrix::scale(3, 3));  // a new step is rasterized once
    EXPECT_GT(VectorArt::rasterizations(), before);
    uint64_t after = VectorArt::rasterizations();
    // 2.9 falls in the same step as 3, so the picture just made is used again.
    target.draw(*clip, Matrix::scale(2.9, 2.9));
    EXPECT_EQ(VectorArt::rasterizations(), after);
    SDL_Quit();
}

TEST(LibraryValidatorTest, EverySymbolOfTheGameLibraryLoadsAndMakes) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    // Registered before the symbols are walked, so that hasClass below can tell game classes from
    // symbols that are only drawn.
    nimbleton::registerGameClasses();
    installLibraryText();
    Library& lib = run().library();
    lib.clear();
    lib.probeArt = true;
    lib.loadOnDemand = false;  // every file now, so that every error shows here
    std::string assets = std::string(NIMBLETON_SOURCE_DIR) + "/assets";
    auto errors = lib.loadFolder(assets + "/library", assets + "/art");
    // ADD_FAILURE does not end the test, so one run lists all load errors.
    for (auto& e : errors) ADD_FAILURE() << e;
    // With no symbols the loop below would check nothing and pass.
    EXPECT_FALSE(lib.symbolNames().empty());
    // Drawn symbols are made whole; game classes are only checked for their frames here, their own
    // tests make them inside a running app.
    for (auto& name : lib.symbolNames()) {
        if (lib.hasClass(name))
            EXPECT_TRUE(lib.timeline(name)) << name;
        else
            EXPECT_TRUE(lib.create(name)) << name;
    }
    // The library belongs to the run and not to this test, so the switch is put back for later
    // users. The checks since it was turned off are not ASSERTs, so a failed one still reaches
    // this line.
    lib.loadOnDemand = true;
    SDL_Quit();
}
