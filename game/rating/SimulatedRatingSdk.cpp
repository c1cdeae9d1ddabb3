/*
 * Holds the rating SDK of the current run and a simulated one that keeps its counters in the run's
 * key-value store. Each counting call loads the stored record before its first change and writes
 * it back at once, so counts survive a restart. The thresholds, the stored answer and the day
 * number together decide whether asking is allowed. The dialog's buttons all lead to one press
 * routine, which closes the dialog, records the answer and then calls the subscriber's report.
 * Rating takes a longer path, as its answer is recorded only from the link-out callback.
 */
#include "game/rating/SimulatedRatingSdk.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/Sprite.h"
#include "engine/events/Event.h"
#include "engine/library/Library.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextField.h"
#include "game/ads/AdsSdk.h"

namespace nimbleton {

namespace {

void simLog(const std::string& s) { engine::log("[rating-sim] " + s); }

// Kept in the run's state, so the choice of SDK ends with the run.
struct InstalledRatingSdk {
    std::shared_ptr<RatingSdk> sdk;
};

// A path that leads to no text field is skipped, so a clip without one of the labels still works.
void setLabel(const std::shared_ptr<engine::DisplayObjectContainer>& clip, const std::string& path,
              const std::string& text) {
    if (auto t = std::dynamic_pointer_cast<engine::TextField>(clip->findPath(path))) t->setText(text);
}

}  // namespace

// --- the seam's shared parts ---------------------------------------------------------------------

engine::Subscription RatingSdk::subscribe(Reports r) {
    reports_ = std::move(r);
    // Each subscription takes the next number. If a second one raises it from 1 to 2, ending the
    // first finds 2 instead of 1 and leaves the newer reports in place.
    int mine = ++*generation_;
    std::weak_ptr<int> gen = generation_;
    return engine::Subscription([this, gen, mine] {
        // The counter belongs to the SDK, so a failed lock means that the SDK is gone and its
        // reports must not be touched.
        auto g = gen.lock();
        if (g && *g == mine) reports_ = {};
    });
}

// The default is made on first use and then kept, so later callers share its counters. Installing
// nullptr empties the slot, and the next call here builds the default again.
std::shared_ptr<RatingSdk> RatingSdk::current() {
    auto& slot = engine::run().state<InstalledRatingSdk>().sdk;
    if (!slot) {
        if (AdsSdk::buildDefault() == "simulated")
            slot = std::make_shared<SimulatedRatingSdk>();
        else
            slot = std::make_shared<UnsupportedRatingSdk>();
    }
    return slot;
}

void RatingSdk::install(std::shared_ptr<RatingSdk> sdk) {
    engine::run().state<InstalledRatingSdk>().sdk = std::move(sdk);
}

// --- the simulated SDK ---------------------------------------------------------------------------

SimulatedRatingSdk::SimulatedRatingSdk() : config_(Config{}) {}
SimulatedRatingSdk::SimulatedRatingSdk(Config c) : config_(std::move(c)) {}

// The button listeners capture this object, and the stage may hold the clip longer than the SDK
// lives.
SimulatedRatingSdk::~SimulatedRatingSdk() { closeDialog(); }

int SimulatedRatingSdk::today() const {
    if (config_.today) return config_.today();
    using namespace std::chrono;
    // Whole days come from integer division: 49 hours after the epoch give 49 / 24 = 2. The day
    // changes with the system clock's epoch, not at local midnight.
    return int(duration_cast<hours>(system_clock::now().time_since_epoch()).count() / 24);
}

// Missing or non-integer numbers take their fallback, and negative counts become 0. Without a
// stored install day today is used, which lasts only because the callers save afterwards.
void SimulatedRatingSdk::loadCounters() {
    auto rec = engine::run().store().read(RECORD);
    auto num = [&](const char* key, int fallback) {
        auto it = rec.find(key);
        return it != rec.end() && it->is_number_integer() ? it->get<int>() : fallback;
    };
    launches_ = std::max(0, num("launches", 0));
    events_ = std::max(0, num("events", 0));
    installDay_ = num("installDay", today());
    remindFrom_ = num("remindFrom", 0);
    auto a = rec.find("answer");
    answer_ = a != rec.end() && a->is_string() ? a->get<std::string>() : "";
    if (answer_ != "later" && answer_ != "never" && answer_ != "rated") answer_.clear();
}

void SimulatedRatingSdk::saveCounters() {
    engine::run().store().write(RECORD, {{"launches", launches_},
                                         {"events", events_},
                                         {"installDay", installDay_},
                                         {"remindFrom", remindFrom_},
                                         {"answer", answer_}});
}

// The SDK starts here: it reads what earlier runs counted and counts this launch.
void SimulatedRatingSdk::setApplicationId(const std::string& appId, Implementation impl) {
    appId_ = appId;
    impl_ = impl;
    // A repeated call may change the id and platform, but must neither reload the record nor count
    // another launch.
    if (started_) return;
    started_ = true;
    loadCounters();
    ++launches_;
    saveCounters();
}

std::string SimulatedRatingSdk::applicationId() const {
    // Without an id of its own the Android store knows the app by its package name.
    return appId_.empty() && impl_ == Implementation::Android ? engine::run().device().appId() : appId_;
}

void SimulatedRatingSdk::applicationLaunched() {
    // Loading must come before the increment, or the save would overwrite earlier runs' counts
    // with ones begun at zero.
    if (!started_) loadCounters();
    started_ = true;
    ++launches_;
    saveCounters();
}

void SimulatedRatingSdk::significantEvent() {
    if (!started_) {
        loadCounters();
        started_ = true;
    }
    ++events_;
    saveCounters();
}

// All thresholds must hold together. With 2 launches, 1 event, no day limit and 1 reminder day, a
// "later" on day 100 blocks the rest of that day; on day 101 the test passes once 2 new launches
// and 1 new event are counted.
bool SimulatedRatingSdk::areConditionsMet() {
    if (!config_.supported) return false;
    if (answer_ == "never" || answer_ == "rated") return false;
    if (launches_ < launchesUntil_ || events_ < eventsUntil_) return false;
    // A negative day count means no waiting for days.
    if (daysUntil_ >= 0 && today() - installDay_ < daysUntil_) return false;
    if (answer_ == "later" && today() - remindFrom_ < daysRemind_) return false;
    return true;
}

void SimulatedRatingSdk::requestInAppReview() {
    ++inAppReviews;
    simLog("in-app review requested");
}

void SimulatedRatingSdk::showRateDialog() {
    auto* app = engine::App::current();
    auto& lib = engine::run().library();
    // Only a dialog still attached to a parent blocks a new one.
    if (dialog_ && dialog_->parent()) return;
    if (!app || !lib.hasSymbol("RateDialog")) {
        simLog("no window for the rate dialog");
        return;
    }
    dialog_ = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(lib.create("RateDialog"));
    if (!dialog_) return;
    dialog_->name = "rateDialogMc";
    setLabel(dialog_, "panelMc.titleTxt", title_);
    setLabel(dialog_, "panelMc.messageTxt", message_);
    setLabel(dialog_, "panelMc.rateBt.labelTxt", rateLabel_);
    setLabel(dialog_, "panelMc.laterBt.labelTxt", laterLabel_);
    setLabel(dialog_, "panelMc.neverBt.labelTxt", neverLabel_);
    for (const char* name : {"rateBt", "laterBt", "neverBt"}) {
        auto bt = dialog_->findPath(std::string("panelMc.") + name);
        if (!bt) continue;
        if (auto* s = dynamic_cast<engine::Sprite*>(bt.get())) s->buttonMode = true;
        dialogPresses_ += bt->listen(engine::MouseEvent::MOUSE_DOWN,
                                     [this, b = std::string(name)](engine::Event&) { press(b); });
    }
    app->stage().addChild(dialog_);
    // Reported after the dialog is on the stage, so the handler can already find it there.
    if (auto r = reports(); r.displayed) r.displayed();
}

// Returns false when no dialog is up or the name is unknown, though an unknown name still closes
// the dialog. For "rateBt", true means only that the press was accepted, as the check may still be
// pending.
bool SimulatedRatingSdk::press(const std::string& button) {
    if (!dialog_) return false;
    auto r = reports();
    // The dialog goes first: a report may show it again.
    closeDialog();
    if (button == "rateBt") {
        // Rating leaves the app: nothing of it happens before the grown-ups' check is passed.
        std::weak_ptr<bool> alive = alive_;
        engine::run().linkOut([this, alive] {
            if (alive.expired()) return;
            answer_ = "rated";
            saveCounters();
            // Reports are fetched afresh, since the subscriber may have changed while the check
            // was pending.
            if (auto now = reports(); now.rated) now.rated();
            openStorePage();
        });
    } else if (button == "laterBt") {
        answer_ = "later";
        remindFrom_ = today();
        // Zeroing the counts makes the user earn the launch and event thresholds again, on top of
        // the reminder days.
        launches_ = 0;
        events_ = 0;
        saveCounters();
        if (r.later) r.later();
    } else if (button == "neverBt") {
        answer_ = "never";
        saveCounters();
        if (r.never) r.never();
    } else {
        return false;
    }
    return true;
}

void SimulatedRatingSdk::closeDialog() {
    dialogPresses_.clear();
    if (dialog_) dialog_->removeFromParent();
    dialog_ = nullptr;
}

void SimulatedRatingSdk::openStorePage() {
    std::string id = applicationId();
    std::string url;
    // The iOS implementation overrides the configured store. An unidentified store falls to the
    // default branch and gets the market address.
    switch (impl_ == Implementation::Ios ? Store::AppStore : config_.store) {
        case Store::AppStore:
            url = "itms-apps://itunes.apple.com/app/id" + id;
            break;
        case Store::Amazon:
            url = "https://www.amazon.com/gp/mas/dl/android?p=" + id;
            break;
        default:
            url = "market://details?id=" + id;
            break;
    }
    // The browser checks the scheme and refuses anything else.
    lastStoreUrl = engine::run().browser().open(url) ? url : "";
}

// Texts, thresholds and the started flag stay. If nothing was loaded yet, the next counting call
// reads the zeroed record written here.
void SimulatedRatingSdk::reset() {
    launches_ = 0;
    events_ = 0;
    installDay_ = today();
    remindFrom_ = 0;
    answer_.clear();
    saveCounters();
}

}  // namespace nimbleton
