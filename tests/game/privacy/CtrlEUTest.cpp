// The interpreter at the script level: head, popups, elements, the per-frame pass, the record and the
// built-in scripts.
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/display/MovieClip.h"
#include "engine/time/Clock.h"
#include "game/privacy/CtrlEU.h"
#include "tests/game/privacy/PrivacyTestSupport.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

// Drives the interpreter with script texts written inline and reads back its values, popup
// elements, log lines and saved record. What make() picks up has to be set before it: the record,
// the screen size, the clip factory. A second make() in a test stands for a restart and loads what
// the first run saved. Presses and frames are called by hand, so what a press does can be checked
// before the next frame's commands run.
class CtrlEUTest : public test::PrivacyTest {};

TEST_F(CtrlEUTest, BuiltInScriptsAreAsQuotedAndShowNoPopup) {
    // Compared character by character, so an edit to a built-in script, even of a space, has to be
    // repeated here. The fallback differs from the stored script only by int_coppa_eu=0.
    EXPECT_STREQ(
        CtrlEU::STORED_SCRIPT,
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_parental_check=0; goto=game;'");
    EXPECT_STREQ(
        CtrlEU::FALLBACK_SCRIPT,
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_coppa_eu=0; int_parental_check=0; goto=game;'");

    // Each script gets its own interpreter, and the record is cleared at the end of the pass so
    // that the next one does not start with saved values.
    for (const char* script : {CtrlEU::STORED_SCRIPT, CtrlEU::FALLBACK_SCRIPT}) {
        make();
        EXPECT_EQ(ctrl->defaultSettingsData, CtrlEU::STORED_SCRIPT);
        int closed = 0;
        ctrl->allFormsClosedFun = [&] { ++closed; };
        // Set to 1 first, so that the 0 after the parse can only come from the script's head.
        ctrl->btnMainConsent->scaleX = 1;
        ctrl->parse(script);
        EXPECT_EQ(ctrl->btnMainConsent->scaleX, 0);
        // goto=game reports the end of the popups even though none was ever shown.
        EXPECT_EQ(closed, 1);
        // The script's own 0 stays. Only a null int_callback is turned into 1 when the popups end.
        EXPECT_EQ(val("int_callback"), V::ofInt(0));
        EXPECT_EQ(val("int_iba"), V::ofInt(1));
        EXPECT_EQ(val("int_coppa"), V::ofInt(0));
        // A name set to null is still a key; has() tells it from a name that was never set, for
        // which val() is null too.
        EXPECT_TRUE(ctrl->dicVal.has("int_agree") && val("int_agree").isNull());
        EXPECT_EQ(ctrl->dicVal.has("int_coppa_eu"),
                  std::string(script).find("int_coppa_eu") != std::string::npos);
        EXPECT_TRUE(ctrl->popupList().empty());
        EXPECT_FALSE(ctrl->passRunning());
        EXPECT_EQ(ctrl->shadow->parent(), nullptr);
        // int_agree was null: the script is kept, in memory and in the record, with the values.
        EXPECT_EQ(ctrl->defaultSettingsData, script);
        EXPECT_EQ(record()["defaultSettingsData"], script);
        EXPECT_TRUE(record()["level"].is_array());
        engine::SharedRecord(CtrlEU::RECORD_NAME).clear();
    }
}

TEST_F(CtrlEUTest, TheRecordCarriesValuesAndScriptAcrossARestart) {
    make();
    // The right side carries its type as a prefix: str_DE is stored as the text "DE". save=1
    // writes the record that the next make() reads.
    ctrl->parse("onStart:' int_agree=1; str_country=str_DE; int_age=null; save=1;'");
    make();
    EXPECT_EQ(val("int_agree"), V::ofInt(1));
    EXPECT_EQ(val("str_country"), V::ofText("DE"));
    EXPECT_TRUE(ctrl->dicVal.has("int_age"));
    EXPECT_EQ(ctrl->defaultSettingsData, "onStart:' int_agree=1; str_country=str_DE; int_age=null; save=1;'");

    // With int_agree set, a parse neither keeps the script nor shows its popup.
    ctrl->parse("popup_group:{ p1:{ ctrl_a:{} } }");
    // The popups are still read into the list; only the showing is left out, so ctrl_a is never
    // built.
    EXPECT_EQ(ctrl->popupList().size(), 1u);
    EXPECT_FALSE(ctrl->element("ctrl_a"));
    EXPECT_NE(ctrl->defaultSettingsData.find("int_agree=1"), std::string::npos);

    // A fresh start ignores the record.
    make(false);
    EXPECT_EQ(ctrl->dicVal.size(), 0u);
    EXPECT_EQ(ctrl->defaultSettingsData, CtrlEU::STORED_SCRIPT);
}

TEST_F(CtrlEUTest, AMalformedRecordKeepsTheBuiltInScript) {
    engine::SharedRecord r(CtrlEU::RECORD_NAME);
    // Both fields get the wrong type, a number for the script and a text for the list of values.
    // The flush puts them in the record before make() reads it.
    r.data["defaultSettingsData"] = 42;
    r.data["level"] = "not a list";
    ASSERT_TRUE(r.flush());
    engine::LogCapture log;
    make();
    EXPECT_EQ(ctrl->defaultSettingsData, CtrlEU::STORED_SCRIPT);
    EXPECT_EQ(ctrl->dicVal.size(), 0u);
    EXPECT_TRUE(log.contains("is not a text"));
}

TEST_F(CtrlEUTest, HeadParametersAndTheirLogLine) {
    make();
    engine::LogCapture log;
    // A name with a dot sets a member of the named object, one without a dot a member of the
    // interpreter. The log line ends with the rest of the script and then the parameter's name:
    // for "key :", with a space before the colon, that name is empty, for nothing it is the word
    // itself.
    ctrl->parse("btnMainPrivacy.x:'12', aspectStageWH:'2', key :'v', nothing:'1' popup_group:{ p:{} }");
    EXPECT_EQ(ctrl->btnMainPrivacy->x, 12);
    EXPECT_EQ(ctrl->aspectStageWH, 2);
    EXPECT_TRUE(
        log.contains("\t!!!\t[CtrlEU]:mainParse: no parameter in element ''->popup_group:{ p:{} } \n"));
    EXPECT_TRUE(log.contains(
        "\t!!!\t[CtrlEU]:mainParse: no parameter in element ''->popup_group:{ p:{} } nothing\n"));
}

// popup_groupie begins with popup_group, which is enough to cut the head there. The quote of
// onStart is then never closed, so not even int_a=1, which stands before the cut, is run.
TEST_F(CtrlEUTest, PopupGroupInsideAHeadValueCutsTheHead) {
    make();
    ctrl->parse("onStart:' int_a=1; goto=popup_groupie; int_b=2;' popup_group:{ p:{} }");
    // The head ends inside the value, which stays open and is dropped; the group is the rest.
    EXPECT_FALSE(ctrl->dicVal.has("int_a"));
    ASSERT_EQ(ctrl->popupList().size(), 1u);
    EXPECT_EQ(ctrl->popupList().front().first, "p");
}

TEST_F(CtrlEUTest, APopupIsBuiltInScriptOrderOverTheShadow) {
    make();
    auto other = std::make_shared<engine::Sprite>();
    // Added after the interpreter and so above it, which makes the move to the top visible in the
    // child order.
    stage->addChild(other);
    ctrl->parse(
        "popup_group:{ first:{ ctrl_a:{ x:'10', y:'-20', alpha:'0.5' } ctrl_b:{ visible:'false' } "
        "ctrl_c:{ visible:'' } }, second:{ ctrl_z:{} } }");
    EXPECT_EQ(stage->getChildAt(stage->numChildren() - 1), ctrl);  // moved above the game
    // The shadow lies directly under the popup, above anything else the interpreter holds.
    EXPECT_EQ(ctrl->getChildIndex(ctrl->shadow.get()), ctrl->numChildren() - 2);
    EXPECT_EQ(ctrl->getChildIndex(ctrl->curPopUp.get()), ctrl->numChildren() - 1);
    EXPECT_TRUE(ctrl->passRunning());
    EXPECT_TRUE(ctrl->hasEventListener(engine::Event::ENTER_FRAME));

    ASSERT_EQ(ctrl->curPopUp->numChildren(), 3);
    EXPECT_EQ(ctrl->curPopUp->getChildAt(0), ctrl->element("ctrl_a"));
    EXPECT_EQ(ctrl->curPopUp->getChildAt(2), ctrl->element("ctrl_c"));
    EXPECT_EQ(ctrl->element("this"), ctrl->curPopUp);
    EXPECT_EQ(elm("ctrl_a")->x, 10);
    EXPECT_EQ(elm("ctrl_a")->y, -20);
    EXPECT_EQ(elm("ctrl_a")->alpha, 0.5);
    EXPECT_TRUE(elm("ctrl_b")->visible);  // a non-empty text is true
    EXPECT_FALSE(elm("ctrl_c")->visible);

    // Holds its own pointer, because the name ctrl_a is gone once the next popup is open.
    auto a = elm("ctrl_a");
    ctrl->parseCmdList("goto=second;");
    EXPECT_TRUE(a->disposed());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_FALSE(ctrl->element("ctrl_a"));
    EXPECT_TRUE(ctrl->element("ctrl_z"));

    // Clears the screen, the listener and the element names except "this", which stands for the
    // popup container itself. The parsed popups are kept, so makePopup can build one again.
    ctrl->dispose();
    EXPECT_FALSE(ctrl->passRunning());
    EXPECT_FALSE(ctrl->hasEventListener(engine::Event::ENTER_FRAME));
    EXPECT_EQ(ctrl->shadow->parent(), nullptr);
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 0);
    EXPECT_EQ(ctrl->elementNames(), std::vector<std::string>{"this"});
    ctrl->makePopup("first");  // ready again, for the consent button
    EXPECT_TRUE(ctrl->element("ctrl_a"));
}

TEST_F(CtrlEUTest, ElementEdgeCases) {
    make();
    engine::LogCapture log;
    // Six elements are written, but zzz_x and nounderscore have no kind, so four children are
    // built.
    ctrl->parse(
        "popup_group:{ p:{ ctrl_a:{ x:'1' } zzz_x:{ onStart:'int_pic=1;' } nounderscore:{} "
        "ctrl_s:{ onStart:' int_seen_a=ctrl_a.x; int_seen_b=ctrl_b.x;' } ctrl_b:{ x:'7' } "
        "ctrl_a:{ x:'2', wobble:'3', y:'4' } } }");
    // Two elements of one name: both on the screen, commands reach the later one.
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 4);
    EXPECT_EQ(elm("ctrl_a")->x, 2);
    // y stands behind the unknown wobble: one bad parameter does not stop the ones after it.
    EXPECT_EQ(elm("ctrl_a")->y, 4);
    ctrl->parseCmdList("ctrl_a.x=9;");
    EXPECT_EQ(elm("ctrl_a")->x, 9);
    // Child 0 is the first ctrl_a. It keeps its 1 while the command writes 9 to the later one.
    EXPECT_EQ(std::dynamic_pointer_cast<VelEf>(ctrl->curPopUp->getChildAt(0))->x, 1);
    // onStart sees only the elements before it.
    EXPECT_EQ(val("int_seen_a"), V::ofInt(1));
    EXPECT_TRUE(val("int_seen_b").isNull());
    // An unknown kind creates nothing, its parameters are dropped, and the popup goes on.
    EXPECT_FALSE(ctrl->dicVal.has("int_pic"));
    EXPECT_TRUE(log.contains("makeElmClass: no element kind for 'zzz_x'"));
    EXPECT_TRUE(log.contains("makeElmClass: no element kind for 'nounderscore'"));
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:no parameter in element 'ctrl_a'->wobble\n"));

    // A goto to an unknown name still empties the present popup, and the shadow stays on the
    // interpreter.
    ctrl->parseCmdList("goto=nowhere;");
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:findBody >> no key in arr nowhere"));
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 0);
    EXPECT_EQ(ctrl->shadow->parent(), ctrl.get());
}

TEST_F(CtrlEUTest, MakePopupBeforeAnyParseDoesNothing) {
    make();
    ctrl->makePopup("p");
    EXPECT_FALSE(ctrl->passRunning());
    EXPECT_EQ(ctrl->shadow->parent(), nullptr);
}

TEST_F(CtrlEUTest, TheContainerFitIsAppliedAtEveryParse) {
    // The screen is wider than the 1280 to 768 design, 1.778 against 1.667, so the width is
    // reduced by 0.9375: scaleX is 1.19 × 0.9375 = 1.115625 and x is 11.15625.
    screen = {1920, 1080};
    make();
    ctrl->popupSize = 1.19;
    ctrl->popupXY(10, 0);
    ctrl->parse("onStart:' int_a=1;'");
    const double a = 1920.0 / 1080.0;
    EXPECT_DOUBLE_EQ(ctrl->curPopUp->scaleY, 1.19);
    EXPECT_DOUBLE_EQ(ctrl->curPopUp->scaleX, 1.19 * (1280.0 / 768.0) / a);
    EXPECT_DOUBLE_EQ(ctrl->curPopUp->x, 10 * ctrl->curPopUp->scaleX);
    ctrl->parse("onStart:' int_a=1;'");
    // The fit multiplies the scale already there, so a second parse gives 1.19 × 1.19 = 1.4161 and
    // not 1.19 again.
    EXPECT_DOUBLE_EQ(ctrl->curPopUp->scaleY, 1.19 * 1.19);

    // Off the screen nothing is fitted.
    ctrl->removeFromParent();
    ctrl->parse("onStart:' int_a=1;'");
    EXPECT_DOUBLE_EQ(ctrl->curPopUp->scaleY, 1.19 * 1.19);
}

TEST_F(CtrlEUTest, CommandsAfterAGotoReachTheNewPopup) {
    make();
    // goto disposes ctrl_go while its own command list is still running. The rest of the list goes
    // on and looks names up in p2, so ctrl_n is found and ctrl_go.x reads as null.
    ctrl->parse(
        "popup_group:{ p1:{ ctrl_go:{ onPress:' goto=p2; ctrl_n.x=5; int_after=ctrl_go.x;' } }, "
        "p2:{ ctrl_n:{} } }");
    auto go = elm("ctrl_go");
    press("ctrl_go");
    EXPECT_TRUE(go->clicked);
    EXPECT_TRUE(go->disposed());
    ASSERT_TRUE(elm("ctrl_n"));
    EXPECT_EQ(elm("ctrl_n")->x, 5);
    EXPECT_TRUE(val("int_after").isNull());
    // A disposed element takes no presses.
    pressObject(go);
    EXPECT_EQ(elm("ctrl_n")->x, 5);
}

TEST_F(CtrlEUTest, PerFramePassSurvivesCommandsThatClearThePopup) {
    make();
    // The first frame runs ctrl_a, then ctrl_jump, which replaces the popup in the middle of the
    // pass over its elements.
    ctrl->parse(
        "popup_group:{ p1:{ ctrl_a:{ onEf:' int_a=1;' } ctrl_jump:{ onEf:' goto=p2;' } "
        "ctrl_late:{ onEf:' int_late=1;' } }, p2:{ ctrl_b:{ onEf:' int_b=1;' } ctrl_end:{ onEf:' "
        "if(int_b==1)[goto=game;];' } } }");
    int closed = 0;
    ctrl->allFormsClosedFun = [&] { ++closed; };

    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_a"), V::ofInt(1));
    EXPECT_FALSE(ctrl->dicVal.has("int_late"));  // its popup was gone before its turn
    EXPECT_FALSE(ctrl->dicVal.has("int_b"));     // the new popup runs from the next frame on
    ASSERT_TRUE(ctrl->element("ctrl_b"));

    // ctrl_end comes after ctrl_b and so sees int_b in the same frame, which closes the popups at
    // once.
    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_b"), V::ofInt(1));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ctrl->passRunning());
    EXPECT_EQ(val("int_callback"), V::ofInt(1));  // set at the end of the popups while null
    // One more frame after the end must not report the closing a second time.
    ctrl->onEnterFrame();
    EXPECT_EQ(closed, 1);
}

TEST_F(CtrlEUTest, OnEfConditionsOnPresses) {
    make();
    // The watcher replaces its own onEf while it runs. The prefix cmd_ makes the right side a
    // command text, stored without the prefix as "int_twice=1;" and first run in the following
    // frame.
    ctrl->parse(
        "popup_group:{ p1:{ ctrl_btn:{} ctrl_watch:{ onEf:' if(ctrl_btn.clicked==true)[int_seen=1; "
        "ctrl_watch.onEf=cmd_int_twice=1;];' } } }");
    ctrl->onEnterFrame();
    EXPECT_FALSE(ctrl->dicVal.has("int_seen"));
    press("ctrl_btn");  // no onPress: the press still sets clicked
    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_seen"), V::ofInt(1));
    EXPECT_FALSE(ctrl->dicVal.has("int_twice"));
    EXPECT_EQ(elm("ctrl_watch")->onEf(), "int_twice=1;");
    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_twice"), V::ofInt(1));
}

TEST_F(CtrlEUTest, PopupsThatOpenThemselvesEndWithALogLine) {
    make();
    engine::LogCapture log;
    // ctrl_a opens its own popup again before ctrl_b is reached, so the builds nest until the
    // limit stops them. The outer builds must then add nothing, or there would be more than two
    // children.
    ctrl->parse("popup_group:{ loop:{ ctrl_a:{ onStart:' goto=loop; int_x=1;' } ctrl_b:{} } }");
    EXPECT_TRUE(log.contains("popups open each other endlessly"));
    // The innermost build is the popup that stays, and it is whole.
    EXPECT_TRUE(ctrl->element("ctrl_a"));
    EXPECT_TRUE(ctrl->element("ctrl_b"));
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 2);
}

TEST_F(CtrlEUTest, PerFrameCommandsThatRunAwayStopForGood) {
    make();
    // Writing onStart runs the text written, and here that text holds the same two assignments.
    // Each round thus starts two more, until the step limit of the frame ends it.
    ctrl->parse(
        "popup_group:{ p:{ ctrl_a:{} ctrl_b:{ onEf:' ctrl_a.onStart=ctrl_b.onEf; "
        "ctrl_a.onStart=ctrl_b.onEf;' } "
        "ctrl_c:{ onEf:' int_c=1;' } } "
        "q:{ ctrl_d:{ onEf:' int_d=1;' } } }");
    engine::LogCapture log;
    ctrl->onEnterFrame();
    EXPECT_TRUE(log.contains("take more than 10000 steps"));
    EXPECT_TRUE(log.contains("run away"));
    // The budget is the frame's: the later element waits, and the same popup never runs again.
    EXPECT_TRUE(val("int_c").isNull());
    log.clear();
    // With the log cleared, silence over these calls shows that the popup's commands are switched
    // off, not started and stopped anew each time.
    for (int i = 0; i < 30; ++i) ctrl->onEnterFrame();
    EXPECT_EQ(log.text(), "") << "no line per frame";
    EXPECT_TRUE(val("int_c").isNull());
    // Another popup, in a later frame, runs its per-frame commands again.
    engine::run().clock().countFrame();
    ctrl->makePopup("q");
    ctrl->onEnterFrame();
    EXPECT_EQ(val("int_d"), V::ofInt(1));
}

TEST_F(CtrlEUTest, FrameComponentsOfAClip) {
    // Replaced before make(), so that the interpreter's clips get four frames and the label "on"
    // at frame 3.
    privacyClipFactory() = [](const std::string& cls) {
        auto mc = makeDefaultPrivacyClip(cls);
        auto tl = std::make_shared<engine::Timeline>();
        tl->totalFrames = 4;
        tl->labels["on"] = 3;
        mc->setTimeline(tl, nullptr);
        return mc;
    };
    make();
    // frameS goes to a frame and stops there, frameP goes to it and plays on. Either a number in
    // the text or a label names the frame, so 'on' lands on 3.
    ctrl->parse("btnMainConsent.frameS:'2', btnMainPrivacy.frameP:'on', curPopUp.frameS:'1'");
    EXPECT_EQ(ctrl->btnMainConsent->currentFrame(), 2);
    EXPECT_FALSE(ctrl->btnMainConsent->isPlaying());
    EXPECT_EQ(ctrl->btnMainPrivacy->currentFrame(), 3);
    EXPECT_TRUE(ctrl->btnMainPrivacy->isPlaying());
}

}  // namespace
}  // namespace nimbleton
