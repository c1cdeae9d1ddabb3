// The demonstration script of the popup elements (tests/fixtures/privacy/demo_elements.txt): every
// popup it shows, over a dimmed game, as a screenshot; and, once the interpreter makes these element
// kinds, a walk through its popups as a parent would press them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "game/privacy/PopupScript.h"
#include "game/privacy/elements/ElementKinds.h"
#include "game/privacy/elements/VelAge20Btn.h"
#include "game/privacy/elements/VelAge9Btn.h"
#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelParentsTask.h"
#include "game/privacy/elements/VelPicture.h"
#include "game/privacy/elements/VelScroll.h"
#include "game/privacy/elements/VelText.h"
#include "game/privacy/elements/VelVector.h"
#include "tests/game/privacy/elements/PopupTestApp.h"

namespace nimbleton {
namespace {

using testing::PopupTestApp;

std::string demoScript() {
    std::ifstream in(std::string(NIMBLETON_SOURCE_DIR) + "/tests/fixtures/privacy/demo_elements.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::map<std::string, std::function<VelEfPtr()>>& kindsOfThisRoom() {
    static const std::map<std::string, std::function<VelEfPtr()>> kinds = {
        {"pic", [] { return std::make_shared<VelPicture>(); }},
        {"vec", [] { return std::make_shared<VelVector>(); }},
        {"txt", [] { return std::make_shared<VelText>(); }},
        {"btn", [] { return std::make_shared<VelButton>(); }},
        {"scroll", [] { return std::make_shared<VelScroll>(); }},
        {"prtask", [] { return std::make_shared<VelParentsTask>(); }},
        {"agebtns9", [] { return std::make_shared<VelAge9Btn>(); }},
        {"agebtns20", [] { return std::make_shared<VelAge20Btn>(); }},
    };
    return kinds;
}

// Whether the interpreter's factory makes the element kinds of this room.
bool interpreterMakesTheseKinds() {
    for (const auto& [prefix, make] : kindsOfThisRoom()) {
        if (!makeElmClass(prefix)) return false;
    }
    return true;
}

class DemoScript {
public:
    explicit DemoScript(PopupTestApp& t) : t_(t) {
        // The game behind the popups.
        auto& lib = engine::run().library();
        if (lib.hasSymbol("DemoScene")) {
            if (auto scene = lib.create("DemoScene")) t.app->stage().addChildAt(scene, 0);
        }
        // As the boot gate sets the controller up.
        t.ctrl->aspectStageWH = engine::Stage::DESIGN_WIDTH / engine::Stage::DESIGN_HEIGHT;
        t.ctrl->popupSize = 1.19;
        wired_ = interpreterMakesTheseKinds();
        t.ctrl->parse(demoScript());
        if (!wired_) addMissingElements(t.ctrl->popupList().front().first);
        t.frames(2);
        // The popups come up once their pictures are made.
        for (int i = 0; i < 30 && t.ctrl->view().drawingHeld(); ++i) t.frames(1);
    }

    bool wired() const { return wired_; }

    void show(const std::string& popup) {
        t_.ctrl->makePopup(popup);
        if (!wired_) addMissingElements(popup);
        t_.frames(2);
    }

    // The element of the current popup; by the interpreter's table once it makes these kinds.
    template <class T>
    std::shared_ptr<T> element(const std::string& name) const {
        if (auto e = t_.ctrl->element(name)) return std::dynamic_pointer_cast<T>(e);
        return t_.ctrl->curPopUp->child<T>(name);
    }

private:
    // Until the interpreter's factory makes these kinds, the test builds them as the interpreter
    // does: in script order, on the screen first, then their parameters in order.
    void addMissingElements(const std::string& popup) {
        auto body = findBody(t_.ctrl->popupList(), popup);
        ASSERT_TRUE(body) << popup;
        for (const auto& [name, elmBody] : parseObj(*body)) {
            auto prefix = getPrefix(name);
            auto it = prefix ? kindsOfThisRoom().find(*prefix) : kindsOfThisRoom().end();
            if (it == kindsOfThisRoom().end()) continue;
            auto e = it->second();
            e->name = name;
            t_.ctrl->curPopUp->addChild(e);
            for (const auto& [prm, value] : parsePrm(elmBody)) {
                EXPECT_TRUE(PopupTestApp::set(*e, prm, value)) << name << "." << prm;
            }
        }
    }

    PopupTestApp& t_;
    bool wired_ = false;
};

TEST(DemoElementsScriptTest, ScreenshotsOfEveryPopup) {
    PopupTestApp t;
    DemoScript demo(t);
    std::vector<std::string> shots;
    shots.push_back(t.screenshot("demo_1_welcome"));

    // 7 x 8, with its answer on b2.
    t.randoms({0.7, 0.8, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.34});
    demo.show("popup_parents_flag");
    auto task = demo.element<VelParentsTask>("prtask_a");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->result, 56);
    shots.push_back(t.screenshot("demo_2_parents_task"));
    t.randoms({0.99, 0.5, 0.9, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.0});
    // A wrong answer shows the message and a new task.
    auto wrong = task->mc->child<engine::MovieClip>("b0");  // shows 60
    t.tapOn(*wrong);
    EXPECT_EQ(task->state, 2);
    t.frames(1);
    shots.push_back(t.screenshot("demo_3_parents_task_wrong"));

    // The task is made in its first form, then in the second: 55 - X = 19.
    t.randoms({0.5, 0.5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.5, 0.5, 0.5, 0.1, 0.3, 0.5, 0.7, 0.9, 0.2, 0.5});
    demo.show("popup_parents_v2");
    shots.push_back(t.screenshot("demo_4_parents_task_missing_number"));

    demo.show("popup_year");
    auto wheel = demo.element<VelScroll>("scroll_a");
    ASSERT_TRUE(wheel);
    shots.push_back(t.screenshot("demo_5_year_wheel_first"));
    t.tapOn(*wheel->mc->getChildByName("btnUp"));
    t.tapOn(*wheel->mc->getChildByName("btnUp"));
    t.frames(2);
    shots.push_back(t.screenshot("demo_6_year_wheel_moved"));

    demo.show("popup_age9");
    auto keypad = demo.element<VelAge9Btn>("agebtns9_a");
    ASSERT_TRUE(keypad);
    shots.push_back(t.screenshot("demo_7_keypad_empty"));
    t.tapOn(*keypad->mc->getChildByName("b4"));
    t.tapOn(*keypad->mc->getChildByName("b2"));
    shots.push_back(t.screenshot("demo_8_keypad_42"));
    t.tapOn(*keypad->mc->getChildByName("bb"));
    t.tapOn(*keypad->mc->getChildByName("bb"));
    t.tapOn(*keypad->mc->getChildByName("b0"));
    shots.push_back(t.screenshot("demo_9_keypad_0_red"));

    demo.show("popup_age20");
    auto picker = demo.element<VelAge20Btn>("agebtns20_a");
    ASSERT_TRUE(picker);
    t.tapOn(*picker->mc->getChildByName("b1"));
    EXPECT_EQ(picker->userAge(), 18);
    shots.push_back(t.screenshot("demo_10_age_picker_18plus"));

    for (const auto& s : shots) EXPECT_FALSE(s.empty());
}

TEST(DemoElementsScriptTest, AParentWalksThroughThePopups) {
    PopupTestApp t;
    if (!interpreterMakesTheseKinds()) {
        GTEST_SKIP() << "the interpreter's element factory does not make the popup element kinds yet";
    }
    DemoScript demo(t);
    auto ctrl = t.ctrl;
    auto at = [&](const std::string& name) { return ctrl->element(name); };

    // The flag is a two-picture switch.
    t.tapOn(*at("pic_on"));
    EXPECT_EQ(ctrl->getVal("int_iba"), ScriptValue::ofInt(0));
    EXPECT_TRUE(at("pic_off")->visible);
    EXPECT_FALSE(at("pic_on")->visible);

    // The link of the text opens the parents' task.
    auto body = demo.element<VelText>("txt_body");
    ASSERT_TRUE(body && body->btn);
    t.tapOn(*body->btn);
    auto task = demo.element<VelParentsTask>("prtask_a");
    ASSERT_TRUE(task);
    auto answer = [&](VelParentsTask& tk) {
        for (int i = 0; i < 6; ++i) {
            auto b = tk.mc->child<engine::MovieClip>("b" + std::to_string(i));
            if (b->child<engine::TextField>("txt")->text() == std::to_string(tk.result)) return b;
        }
        return engine::MovieClipPtr();
    };
    t.tapOn(*answer(*task));
    t.frames(1);  // the per-frame command sees state 1
    auto task2 = demo.element<VelParentsTask>("prtask_a");
    ASSERT_TRUE(task2 && task2 != task);
    EXPECT_EQ(task2->version(), 2);
    t.tapOn(*answer(*task2));
    t.frames(1);

    auto wheel = demo.element<VelScroll>("scroll_a");
    ASSERT_TRUE(wheel);
    auto next = demo.element<VelButton>("btn_next");
    EXPECT_FALSE(next->visible);
    t.tapOn(*wheel->mc->getChildByName("btnUp"));
    t.frames(1);
    EXPECT_TRUE(next->visible);
    t.tapOn(*next);
    EXPECT_EQ(ctrl->getVal("int_age"), ScriptValue::ofInt(18));

    auto keypad = demo.element<VelAge9Btn>("agebtns9_a");
    ASSERT_TRUE(keypad);
    auto ok = demo.element<VelButton>("btn_ok");
    t.tapOn(*ok);  // nothing entered: the popup stays
    EXPECT_EQ(demo.element<VelAge9Btn>("agebtns9_a"), keypad);
    t.tapOn(*keypad->mc->getChildByName("b1"));
    t.tapOn(*keypad->mc->getChildByName("b2"));
    t.tapOn(*ok);
    EXPECT_EQ(ctrl->getVal("int_age"), ScriptValue::ofInt(12));

    auto picker = demo.element<VelAge20Btn>("agebtns20_a");
    ASSERT_TRUE(picker);
    t.tapOn(*picker->mc->getChildByName("b1"));
    t.tapOn(*demo.element<VelButton>("btn_ok"));
    EXPECT_EQ(ctrl->getVal("int_age"), ScriptValue::ofInt(18));
    EXPECT_EQ(ctrl->getVal("int_agree"), ScriptValue::ofInt(1));
    // The popups ended: the cover is gone and the container is empty.
    EXPECT_FALSE(ctrl->shadow->parent());
    EXPECT_EQ(ctrl->curPopUp->numChildren(), 0);
    EXPECT_TRUE(picker->disposed());
}

}  // namespace
}  // namespace nimbleton
