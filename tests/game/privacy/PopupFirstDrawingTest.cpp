// The first drawing of popups that come up over the game: built and running at once, drawn once
// their pictures are made (so that frame only copies pictures), within a bounded number of frames.
#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/display/VectorArt.h"
#include "engine/text/TextField.h"
#include "game/privacy/elements/VelText.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

const char* const kScript =
    " onStart:' int_age=null;'"
    " popup_group:{"
    "  popup_age:{"
    "   vec_bg:{ defPic:'VecBgHoney', x:'-450', y:'-280' },"
    "   txt_title:{ font:'FontHouse', textSize:'54', align:'center', color:'0x3B2A20', width:'840',"
    "    height:'76', x:'-420', y:'-252', text:'How old are you?' },"
    "   btn_ok:{ txt.font:'FontHouse', textColor:'0x3B2A20', x:'110', y:'10', text:'OK', textSize:'40',"
    "    onPress:' int_age=7; goto=popup_done;' }"
    "  },"
    "  popup_done:{"
    "   vec_bg:{ defPic:'VecBgHoney', x:'-450', y:'-280' },"
    "   txt_title:{ font:'FontHouse', textSize:'54', align:'center', color:'0x3B2A20', width:'840',"
    "    height:'76', x:'-420', y:'-252', text:'All set!' }"
    "  }"
    " }";

struct Screen {
    PopupTestApp& t;
    uint32_t at(int x, int y) const {
        return dynamic_cast<engine::HeadlessBackend&>(t.app->backend()).pixel(x, y);
    }
};

// A place on the popup's background below its button.
constexpr int kPopupX = 640, kPopupY = 600;

TEST(PopupFirstDrawingTest, APopupComingUpIsDrawnOnceItsPicturesAreMadeAndThatFrameOnlyCopiesThem) {
    PopupTestApp t;
    Screen screen{t};
    t.frames(1);
    const uint32_t place = screen.at(kPopupX, kPopupY);
    t.ctrl->view().prepareBudgetMs = 10000;  // one slice makes everything

    t.ctrl->parse(kScript);
    ASSERT_TRUE(t.ctrl->element("btn_ok"));
    EXPECT_TRUE(t.ctrl->view().drawingHeld());
    // Frame by frame until it is drawn: the screen stays as it was, then the first frame that draws
    // the popup makes no picture.
    uint64_t art = 0, text = 0;
    int frames = 0;
    while (t.ctrl->view().drawingHeld() && frames < 30) {
        EXPECT_EQ(screen.at(kPopupX, kPopupY), place) << frames;
        art = engine::VectorArt::rasterizations();
        text = engine::TextField::totalRasterizations();
        t.frames(1);
        ++frames;
    }
    EXPECT_FALSE(t.ctrl->view().drawingHeld());
    EXPECT_GE(frames, 2);  // the frame after the build, then the slice
    EXPECT_EQ(engine::VectorArt::rasterizations(), art);
    EXPECT_EQ(engine::TextField::totalRasterizations(), text);
    EXPECT_NE(screen.at(kPopupX, kPopupY), place);

    // The next popup replaces a shown one: it is drawn in the frame it is made.
    t.tapOn(*t.ctrl->element("btn_ok"));
    auto title = std::dynamic_pointer_cast<VelText>(t.ctrl->element("txt_title"));
    ASSERT_TRUE(title && title->tf);
    EXPECT_EQ(title->tf->text(), "All set!");
    EXPECT_FALSE(t.ctrl->view().drawingHeld());
}

// A text that changes every frame is never made ahead for long.
const char* const kRestlessScript =
    " onStart:' int_t=0;'"
    " popup_group:{"
    "  popup_age:{"
    "   txt_n:{ font:'FontHouse', textSize:'54', width:'200', height:'76', x:'-100', y:'-200', text:'-' },"
    "   btn_ok:{ txt.font:'FontHouse', textColor:'0x3B2A20', x:'110', y:'10', text:'OK', textSize:'40',"
    "    onPress:' int_age=7; goto=popup_done;' },"
    "   ctrl_watch:{ onEf:' txt_n.text=int_t; if(int_t==1)[int_t=2;]; if(int_t==0)[int_t=1;];"
    " if(int_t==2)[int_t=0;];' }"
    "  },"
    "  popup_done:{"
    "   txt_title:{ font:'FontHouse', textSize:'54', width:'840', height:'76', x:'-420', y:'-252',"
    "    text:'All set!' },"
    "   txt_n:{ font:'FontHouse', textSize:'54', width:'200', height:'76', x:'-100', y:'-200', text:'-' },"
    "   ctrl_watch:{ onEf:' txt_n.text=int_t; if(int_t==1)[int_t=2;]; if(int_t==0)[int_t=1;];"
    " if(int_t==2)[int_t=0;];' }"
    "  }"
    " }";

TEST(PopupFirstDrawingTest, APopupNotYetDrawnTakesPressesAndShowsWithinTwentyFramesWhateverIsLeft) {
    PopupTestApp t;
    t.ctrl->parse(kRestlessScript);
    t.frames(1);
    ASSERT_TRUE(t.ctrl->view().drawingHeld());

    // A press where the button is goes to the button, as it would with the popup drawn.
    t.tapOn(*t.ctrl->element("btn_ok"));
    EXPECT_EQ(t.ctrl->getVal("int_age"), ScriptValue::ofInt(7));
    auto title = std::dynamic_pointer_cast<VelText>(t.ctrl->element("txt_title"));
    ASSERT_TRUE(title && title->tf);
    EXPECT_EQ(title->tf->text(), "All set!");

    // Twenty frames after the one that built it, the popup is drawn with what is still missing.
    auto counter = std::dynamic_pointer_cast<VelText>(t.ctrl->element("txt_n"));
    ASSERT_TRUE(counter && counter->tf);
    const std::string before = counter->tf->text();
    t.frames(1);
    EXPECT_NE(counter->tf->text(), before);
    t.frames(19);
    EXPECT_TRUE(t.ctrl->view().drawingHeld());
    t.frames(1);
    EXPECT_FALSE(t.ctrl->view().drawingHeld());
}

TEST(PopupFirstDrawingTest, ClosingAPopupNotYetDrawnEndsTheWait) {
    PopupTestApp t;
    t.ctrl->view().prepareBudgetMs = 0;
    t.ctrl->parse(kScript);
    ASSERT_TRUE(t.ctrl->view().drawingHeld());
    t.ctrl->toGame();
    EXPECT_FALSE(t.ctrl->view().drawingHeld());
    t.frames(3);
    EXPECT_FALSE(t.ctrl->view().drawingHeld());
}

}  // namespace
}  // namespace nimbleton
