#include "engine/core/Run.h"

#include "engine/device/AdvertisingIdService.h"
#include "engine/device/Browser.h"
#include "engine/device/DesktopDeviceInfo.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/Printer.h"
#include "engine/device/SaveDialog.h"
#include "engine/library/Library.h"
#include "engine/media/RecordingSoundSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/FontRegistry.h"
#include "engine/time/Clock.h"
#include "engine/time/Tween.h"

namespace engine {

namespace {
// The run in progress and the one made on first use. These two pointers are the process's only
// link to run state; everything they lead to belongs to a run.
Run* gCurrent = nullptr;
std::unique_ptr<Run>& implicitRun() {
    static std::unique_ptr<Run> r;
    return r;
}
}  // namespace

Run::Run() : previous_(gCurrent) { gCurrent = this; }

Run::~Run() {
    ending_ = true;
    // Still current while it ends: destructors below may reach run().
    Run* self = gCurrent;
    gCurrent = this;
    tweensPending_.clear();
    tweensLive_.clear();
    deferred_.clear();
    while (!order_.empty()) {
        // Newest first; a slot's destructor may still read older slots.
        auto last = std::move(order_.back());
        order_.pop_back();
        for (auto it = slots_.begin(); it != slots_.end(); ++it)
            if (it->second == last.get()) {
                slots_.erase(it);
                break;
            }
        last.reset();
    }
    deferred_.clear();
    printer_.reset();
    saveDialog_.reset();
    if (http_) http_->cancelAll();
    http_.reset();
    store_.reset();
    sounds_.reset();
    adId_.reset();
    browser_.reset();
    device_.reset();
    library_.reset();
    fonts_.reset();
    clock_.reset();
    gCurrent = (self == this) ? previous_ : self;
}

Run& Run::current() {
    if (gCurrent) return *gCurrent;
    implicitRun() = std::make_unique<Run>();
    return *gCurrent;
}

bool Run::exists() { return gCurrent != nullptr; }

void Run::endImplicit() {
    if (implicitRun() && gCurrent == implicitRun().get()) implicitRun().reset();
}

Clock& Run::clock() {
    if (!clock_) clock_ = std::make_unique<Clock>();
    return *clock_;
}

Library& Run::library() {
    if (!library_) library_ = std::make_unique<Library>();
    return *library_;
}

FontRegistry& Run::fonts() {
    if (!fonts_) fonts_ = std::make_unique<FontRegistry>();
    return *fonts_;
}

SoundSystem& Run::sounds() {
    if (!sounds_) sounds_ = std::make_shared<RecordingSoundSystem>();
    return *sounds_;
}

KeyValueStore& Run::store() {
    if (!store_) store_ = std::make_unique<KeyValueStore>(AppFolders::storage() / KeyValueStore::kFileName);
    return *store_;
}

HttpClient& Run::http() {
    if (!http_) http_ = std::make_unique<HttpClient>();
    return *http_;
}

DeviceInfo& Run::device() {
    if (!device_) device_ = std::make_shared<DesktopDeviceInfo>();
    return *device_;
}

Browser& Run::browser() {
    if (!browser_) browser_ = std::make_shared<DesktopBrowser>();
    return *browser_;
}

AdvertisingIdService& Run::advertisingId() {
    if (!adId_) adId_ = std::make_shared<DesktopAdvertisingIdService>();
    return *adId_;
}

Printer& Run::printer() {
    if (!printer_) printer_ = std::make_shared<CupsPrinter>();
    return *printer_;
}

SaveDialog& Run::saveDialog() {
    if (!saveDialog_) saveDialog_ = std::make_shared<DesktopSaveDialog>();
    return *saveDialog_;
}

void Run::installSounds(std::shared_ptr<SoundSystem> s) {
    // Swap first, release after: the old system's destructor may reach sounds().
    std::shared_ptr<SoundSystem> old = std::move(sounds_);
    sounds_ = std::move(s);
    old.reset();
}
void Run::installDevice(std::shared_ptr<DeviceInfo> d) { device_ = std::move(d); }
void Run::installBrowser(std::shared_ptr<Browser> b) { browser_ = std::move(b); }
void Run::installAdvertisingId(std::shared_ptr<AdvertisingIdService> a) { adId_ = std::move(a); }
void Run::installPrinter(std::shared_ptr<Printer> p) { printer_ = std::move(p); }
void Run::installSaveDialog(std::shared_ptr<SaveDialog> d) { saveDialog_ = std::move(d); }
void Run::closeStore() { store_.reset(); }

void Run::linkOut(std::function<void()> action) {
    if (!action) return;
    // A copy: the gate may install another while it runs.
    LinkOutGate gate = linkOutGate_;
    if (gate)
        gate(std::move(action));
    else
        action();
}

void Run::deferRelease(std::shared_ptr<const void> p) {
    if (!p) return;
    if (callbackDepth_ == 0 || ending_) return;  // p goes now, outside any callback
    deferred_.push_back(std::move(p));
}

void Run::leaveCallback() {
    if (--callbackDepth_ == 0) releaseDeferred();
}

void Run::releaseDeferred() {
    // Releasing may run destructors that defer more; they go in the next round.
    while (!deferred_.empty()) {
        auto batch = std::move(deferred_);
        deferred_.clear();
        ++callbackDepth_;
        batch.clear();
        --callbackDepth_;
    }
}

}  // namespace engine
