#pragma once
// A clean storage folder and a stage for interpreter tests, and small helpers to press elements and read
// values.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "game/privacy/CtrlEU.h"
#include "game/privacy/PrivacyClips.h"
#include "game/privacy/elements/VelEf.h"
#include "tests/engine/store/TempDir.h"
#include "tests/game/privacy/ConsentRuleNames.h"

namespace nimbleton::test {

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(NIMBLETON_SOURCE_DIR) + "/tests/fixtures/privacy/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PrivacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppFolders::overrideRoot(dir.path());
        engine::run().closeStore();
        stage = engine::Stage::create();
    }
    void TearDown() override {
        if (ctrl) ctrl->removeFromParent();
        ctrl.reset();
        privacyClipFactory() = &makeDefaultPrivacyClip;
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }

    // A new interpreter on the stage, as the controller places it, on a screen of the design size.
    CtrlEUPtr make(bool loadPrev = true) {
        if (ctrl) ctrl->removeFromParent();
        ctrl.reset();
        ctrl = std::make_shared<CtrlEU>(loadPrev);
        ctrl->screenSizeFun = [this] { return screen; };
        ctrl->x = 640;
        ctrl->y = 384;
        ctrl->aspectStageWH = 1280.0 / 768.0;
        stage->addChild(ctrl);
        return ctrl;
    }

    ScriptValue val(const std::string& name) const { return ctrl->getVal(name); }
    std::shared_ptr<VelEf> elm(const std::string& name) const {
        return std::dynamic_pointer_cast<VelEf>(ctrl->element(name));
    }
    // The pointer going down on an element (the event bubbles from it, as from a child of it).
    void press(const std::string& name) {
        auto e = ctrl->element(name);
        ASSERT_TRUE(e) << "no element " << name;
        engine::MouseEvent ev(engine::MouseEvent::MOUSE_DOWN, 0, 0);
        e->dispatchEvent(ev);
    }
    void pressObject(const engine::DisplayObjectPtr& o) {
        engine::MouseEvent ev(engine::MouseEvent::MOUSE_DOWN, 0, 0);
        o->dispatchEvent(ev);
    }
    nlohmann::json record() const { return engine::SharedRecord(kConsentRecord).data; }

    enginetest::TempDir dir;
    engine::StagePtr stage;
    CtrlEUPtr ctrl;
    std::pair<int, int> screen{1280, 768};
};

}  // namespace nimbleton::test
