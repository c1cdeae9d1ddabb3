#include "game/Bootstrap.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/library/Library.h"

namespace nimbleton {

namespace {
std::string assetDir() { return std::string(NIMBLETON_SOURCE_DIR) + "/assets"; }
}  // namespace

void registerGameClasses() {}

bool loadGameAssets() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    registerGameClasses();
    auto errors = engine::Library::shared().loadFolder(assetDir() + "/library", assetDir() + "/art");
    ok = errors.empty();
    return ok;
}

std::unique_ptr<engine::App> makeGameApp(std::unique_ptr<engine::Backend> backend) {
    loadGameAssets();
    auto app = std::make_unique<engine::App>(std::move(backend), 30);
    if (auto root = engine::Library::shared().create("DemoScene")) app->stage().addChild(root);
    return app;
}

int runWindowed() {
    engine::Platform platform(false);
    if (!platform.ok()) return 1;
    auto backend = std::make_unique<engine::SdlBackend>("Nimbleton");
    if (!backend->ok()) return 1;
    auto app = makeGameApp(std::move(backend));
    app->run();
    return 0;
}

}  // namespace nimbleton
