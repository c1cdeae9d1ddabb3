// libFuzzer target over the whole path of a popup script: the interpreter on the stage of a headless app
// with the real store in a temporary folder, frames rendered by the software renderer, presses on every
// element between them, then the consent button. Besides crashes, hangs and sanitizer reports, a frame
// that breaks a bound is a fault: more than one write of the consent record, more elements in the popup
// than it may hold, or more log than a frame may write.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/events/Event.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "game/Bootstrap.h"
#include "game/privacy/CtrlEU.h"

namespace {

constexpr std::size_t kMaxLogBytesPerFrame = 64 * 1024;

struct FuzzEnv {
    FuzzEnv() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbleton-fuzz-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) root = made;
        engine::AppFolders::overrideRoot(root);
        engine::run().closeStore();
        engine::setLogSink([this](const std::string& line, bool) { logBytes += line.size() + 1; });
        nimbleton::loadGameAssets();
        app = std::make_unique<engine::App>(std::make_unique<engine::HeadlessBackend>(), 30);
    }
    ~FuzzEnv() {
        app.reset();
        engine::run().closeStore();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    engine::Platform platform{true};
    std::filesystem::path root;
    std::unique_ptr<engine::App> app;
    std::size_t logBytes = 0;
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

// One frame, rendered, within its bounds.
void frame(FuzzEnv& e, nimbleton::CtrlEU& ctrl) {
    const auto writes = ctrl.record().diskWrites();
    e.logBytes = 0;
    e.app->step();
    if (ctrl.record().diskWrites() - writes > 1) std::abort();
    if (static_cast<std::size_t>(ctrl.curPopUp->numChildren()) > nimbleton::PopupView::MAX_ELEMENTS)
        std::abort();
    if (e.logBytes > kMaxLogBytesPerFrame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnv& e = env();
    std::string text(reinterpret_cast<const char*>(data), size);

    auto ctrl = std::make_shared<nimbleton::CtrlEU>(false);
    ctrl->x = 640;
    ctrl->y = 384;
    e.app->stage().addChild(ctrl);

    ctrl->parse(text);
    for (int i = 0; i < 3; ++i) {
        frame(e, *ctrl);
        pressAll(*ctrl);
    }
    engine::MouseEvent menu(engine::MouseEvent::MOUSE_DOWN, 0, 0);
    ctrl->btnMainConsent->dispatchEvent(menu);
    frame(e, *ctrl);
    ctrl->parseCmdList(text);
    frame(e, *ctrl);
    ctrl->dispose();
    ctrl->removeFromParent();
    ctrl.reset();
    e.app->step();
    return 0;
}
