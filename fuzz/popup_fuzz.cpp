// libFuzzer target over the popup interpreter: an input is run as a script (parse), then frames of the
// per-frame pass with presses on every element between them, then as a command list. Any crash, hang
// or sanitizer report is a fault.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/display/Stage.h"
#include "engine/events/Event.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/privacy/CtrlEU.h"

namespace {

struct FuzzEnv {
    FuzzEnv() {
        // The record writes of a first run go to a scratch folder, in memory where the system has one.
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "nimbleton-fuzz-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) root = made;
        engine::AppFolders::overrideRoot(root);
        engine::KeyValueStore::resetShared();
        engine::setLogSink([](const std::string&, bool) {});
        stage = engine::Stage::create();
    }
    ~FuzzEnv() {
        engine::KeyValueStore::resetShared();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    engine::StagePtr stage;
};

FuzzEnv& env() {
    static FuzzEnv e;
    return e;
}

void pressAll(nimbleton::CtrlEU& ctrl) {
    // Names first: a press may replace the popup, and later names then meet the new one or nothing.
    for (const auto& name : ctrl.elementNames()) {
        if (auto e = ctrl.element(name)) {
            engine::MouseEvent ev(engine::MouseEvent::MOUSE_DOWN, 0, 0);
            e->dispatchEvent(ev);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnv& e = env();
    std::string text(reinterpret_cast<const char*>(data), size);

    auto ctrl = std::make_shared<nimbleton::CtrlEU>(false);
    ctrl->screenSizeFun = [] { return std::pair<int, int>{1280, 768}; };
    int closed = 0;
    ctrl->allFormsClosedFun = [&closed] { ++closed; };
    e.stage->addChild(ctrl);

    ctrl->parse(text);
    for (int frame = 0; frame < 4; ++frame) {
        ctrl->onEnterFrame();
        pressAll(*ctrl);
    }
    engine::MouseEvent menu(engine::MouseEvent::MOUSE_DOWN, 0, 0);
    ctrl->btnMainConsent->dispatchEvent(menu);
    ctrl->onEnterFrame();
    ctrl->parseCmdList(text);
    ctrl->onEnterFrame();
    ctrl->dispose();

    ctrl->removeFromParent();
    ctrl.reset();
    // The frame loop's walk over the frame listeners also drops the ones that are gone.
    engine::enterFrameListeners();
    return 0;
}
