#include "game/promotion/VelMora.h"

#include "engine/core/Log.h"

namespace nimbleton {

bool VelMora::inited = false;
bool VelMora::initCalled = false;
VelMora::InitData VelMora::_initData;
std::string VelMora::paramsKey;
int VelMora::bannerVersion = 2;
int VelMora::bannerAlign = 0;
bool VelMora::moreGamesEnable = false;
std::string VelMora::testEventText;

engine::EventSource& VelMora::DISPACHER() {
    static engine::EventSource source;
    return source;
}

void VelMora::init(const std::string& key, int version, int align) {
    _initData = InitData{key, version, align};
    initCalled = true;
}

void VelMora::initByEvent(engine::Event*) {
    if (inited) return;
    if (!initCalled) {
        engine::log("[VELMORA] initByEvent before init: no game key yet");
        return;
    }
    initWithData(_initData.key, _initData.bannerVersion, _initData.bannerAlign);
}

void VelMora::initWithData(const std::string& key, int version, int align) {
    bannerVersion = version;
    bannerAlign = align;
    paramsKey = key;
    if (inited) return;
    inited = true;
}

void VelMora::showMoreGamesApp(engine::DisplayObject*) {
    engine::log("[VELMORA] the more-games list is not available in this build yet");
}

void VelMora::resetForNewRun() {
    inited = false;
    initCalled = false;
    _initData = InitData{};
    paramsKey.clear();
    bannerVersion = 2;
    bannerAlign = 0;
    moreGamesEnable = false;
    testEventText.clear();
}

}  // namespace nimbleton
