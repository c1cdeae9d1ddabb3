/*
 * Starts the promotion client once per run and turns the server's answers into the state that the
 * banner and the more-games list read. init only stores values; initByEvent hands them to
 * initWithData, which builds the list, sends the auth request and hooks up network, app and key
 * events. GET requests go out through send, and their answer handlers parse the text and update
 * the class-wide values. Two timed gates, getAuthLoaded and moreGameListloaded, limit how often
 * auth and list requests leave. The objects behind all this live in one Runtime held by the run.
 */
#include "game/promotion/VelMora.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Clock.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/construct/PromotionViews.h"
#include "game/promotion/PromoConsent.h"
#include "game/promotion/StorageInstalledGames.h"
#include "game/promotion/extension/Velmora.h"
#include "game/promotion/utils/Data.h"
#include "game/promotion/utils/Path.h"

namespace nimbleton {

using nlohmann::json;

engine::RunValue<bool> VelMora::inited{false};
engine::RunValue<bool> VelMora::initCalled{false};
engine::RunValue<VelMora::InitData> VelMora::_initData{InitData{}};
engine::RunValue<json> VelMora::params{json::object()};
// Auth gate: 0 lets a request out, -1 means one is on its way, 1 means an answer has been handled.
engine::RunValue<int> VelMora::getAuthLoaded{0};
// List gate: -1 is closed while its timer runs, 0 lets one request out, 1 means a list has been
// answered and loadListForMoreGamesApp sends nothing.
engine::RunValue<int> VelMora::moreGameListloaded{-1};
engine::RunValue<std::optional<std::string>> VelMora::udid{std::nullopt};
engine::RunValue<bool> VelMora::start{false};
engine::RunValue<int> VelMora::master_id{0};
// Holds the whole auth answer, not a single id, and is set even when that answer reports no
// success.
engine::RunValue<json> VelMora::banner_id{json()};
engine::RunValue<int> VelMora::bannerVersion{2};
engine::RunValue<int> VelMora::bannerAlign{0};
// Filled first from the "banners" part of the auth answer, later with a whole getCampaign answer.
engine::RunValue<json> VelMora::dataNextLoaded{json()};
engine::RunValue<json> VelMora::dataLoaded{json()};
engine::RunValue<bool> VelMora::moreGamesEnable{false};
engine::RunValue<std::string> VelMora::moreGamesAppList{std::string()};
engine::RunValue<std::string> VelMora::testEventText{std::string()};
engine::RunValue<bool> VelMora::appDeactivatedNow{false};

namespace {

// What the client keeps besides its named values: the event source, the gates' timers, the
// subscriptions of the start, the list, the record and the bridge's availability.
struct Runtime {
    engine::EventSource dispatcher;
    engine::Subscription authTimer;
    engine::Subscription listTimer;
    engine::Subscriptions appEvents;
    engine::Subscription network;
    std::unique_ptr<MoreGamesApp> moreGamesApp;
    std::unique_ptr<StorageInstalledGames> storage;
    // Both functions are empty until set through bannerHooks(), so callers test them before
    // calling.
    VelMora::BannerHooks bannerHooks;
    bool bridge = false;
    bool warnedBeforeInit = false;
    bool warnedInsecure = false;
    // Requests of this client go quiet when the client goes.
    std::shared_ptr<char> alive = std::make_shared<char>(0);

    // The body runs before any member is destroyed, so alive still exists here and resetting
    // network can still remove the watcher's listener.
    ~Runtime() {
        // The list's own notices reach the dispatcher: it goes first.
        moreGamesApp.reset();
        network.reset();
    }
};

// Only the address matters: it is the key of the run's slot, and the value is not read.
const char kRuntimeKey = 0;
Runtime& rt() {
    return *engine::run().slot<std::unique_ptr<Runtime>>(&kRuntimeKey,
                                                         [] { return std::make_unique<Runtime>(); });
}

std::string flag(bool b) { return b ? "true" : "false"; }

// Loose truth test for answer fields: the number 0, an empty text, null, arrays and objects are
// false, while any non-empty text is true, even "0".
bool trueLike(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return false;
}

// The answer as JSON, or none with a log line (an answer that is not JSON stops its handling).
std::optional<json> parseAnswer(const std::string& text, const char* what) {
    // With exceptions turned off, bad text gives a discarded value instead of a throw, so the test
    // below covers it together with arrays, numbers and null.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::log(std::string("[VELMORA] ") + what + ": the answer is not a JSON object");
        return std::nullopt;
    }
    return j;
}

std::string idPair(const json& game, const char* campaign, const char* id) {
    return readText(game, campaign) + "_" + readText(game, id);
}

// Joins games for the reports: campaign_id "7" with id_game "12", then "7" with "15", becomes
// "7_12,7_15". Anything but an array gives an empty text.
std::string idList(const json& games) {
    std::string out;
    if (!games.is_array()) return out;
    for (const auto& g : games) {
        if (!out.empty()) out += ",";
        out += idPair(g, "campaign_id", "id_game");
    }
    return out;
}

}  // namespace

engine::EventSource& VelMora::DISPACHER() { return rt().dispatcher; }
MoreGamesApp* VelMora::moreGamesApp() { return rt().moreGamesApp.get(); }
StorageInstalledGames* VelMora::storageInstalledGames() { return rt().storage.get(); }
VelMora::BannerHooks& VelMora::bannerHooks() { return rt().bannerHooks; }
bool VelMora::bridgeAvailable() { return rt().bridge; }

void VelMora::init(const std::string& key, int version, int align) {
    _initData = InitData{key, version, align};
    initCalled = true;
}

void VelMora::initByEvent(engine::Event*) {
    if (inited) return;
    // Without a key nothing starts and inited stays false, so a later event can still start the
    // client. The log line is written once, however many events come early.
    if (!initCalled) {
        if (!std::exchange(rt().warnedBeforeInit, true))
            engine::log("[VELMORA] initByEvent before init: no game key yet");
        return;
    }
    const InitData d = _initData;
    initWithData(d.key, d.bannerVersion, d.bannerAlign);
}

void VelMora::initWithData(const std::string& key, int version, int align) {
    bannerVersion = version;
    bannerAlign = align;
    // Must be set before getAuthHnd runs: getAuth and the later requests take the key from params,
    // not from this argument.
    params = json{{"key", key}};
    if (inited) return;
    inited = true;
    Runtime& r = rt();
    r.moreGamesApp = std::make_unique<MoreGamesApp>(key, [](const GameInfo& g) { moreAppSendClick(g); });
    installPromotionViews(*r.moreGamesApp);
    getAuthHnd();
    // The unsubscribe step holds alive only weakly, so once the Runtime is gone it no longer
    // touches the network watcher.
    std::weak_ptr<char> alive = r.alive;
    auto& watcher = engine::run().http().network();
    auto id = watcher.addListener([] { hndNewWork(); }, r.alive);
    r.network = engine::Subscription([alive, id] {
        if (alive.lock()) engine::run().http().network().removeListener(id);
    });
    // A missing bridge does not stop the start: the failure is logged and bridgeAvailable()
    // answers false.
    try {
        extension::Velmora::init();
        r.bridge = true;
    } catch (const std::exception& e) {
        engine::log(std::string("[VELMORA] ") + e.what());
        r.bridge = false;
    }
    // The list gate starts closed for LIST_GATE_MS (1.5 s). A successful auth answer in that time
    // sets it to 1 and no separate list request follows; otherwise the timer opens it.
    moreGameListloaded = -1;
    r.listTimer = engine::run().clock().every(LIST_GATE_MS, [] { canSendRequstAgain(); });
    subscribeAppEvents();
}

void VelMora::subscribeAppEvents() {
    auto* app = engine::App::current();
    if (!app) return;
    Runtime& r = rt();
    // Dropping the former subscriptions first keeps a repeated call from handling each event
    // twice.
    r.appEvents.clear();
    // Priority 100: ahead of the leave overlay and other listeners of the default priority.
    r.appEvents += app->listen(
        engine::Event::DEACTIVATE, [](engine::Event&) { appDeactivatedNow = true; }, 100);
    r.appEvents += app->listen(
        engine::Event::ACTIVATE, [](engine::Event&) { appDeactivatedNow = false; }, 100);
    r.appEvents += app->stage().listen(
        engine::KeyboardEvent::KEY_DOWN,
        [](engine::Event& e) {
            auto* key = dynamic_cast<engine::KeyboardEvent*>(&e);
            if (!key) return;
            MoreGamesApp* list = moreGamesApp();
            // BACK loses its default action whatever hide() returns. The event stops here only
            // when hide() returns true, so that press does not also reach listeners of lower
            // priority.
            if (key->keyCode == engine::Keys::BACK) {
                e.preventDefault();
                if (list && list->hide()) e.stopImmediatePropagation();
            } else if (key->keyCode == engine::Keys::MENU) {
                if (list && list->hide()) e.stopImmediatePropagation();
            }
        },
        100);
}

// Closes the gate before sending, so a burst of network events makes one request. With a request
// at 0 s and its answer at 1 s, a network change at 3 s is dropped and one at 7 s gets through.
void VelMora::getAuthHnd() {
    if (getAuthLoaded != 0) return;
    getAuthLoaded = -1;
    rt().authTimer = engine::run().clock().every(AUTH_GATE_MS, [] { canSendRequstAgainGetAuth(); });
    getAuth();
}

// Dropping the repeating timer on its first tick makes it a one-shot; getAuthHnd makes a new one
// for the next request.
void VelMora::canSendRequstAgainGetAuth() {
    rt().authTimer.reset();
    getAuthLoaded = 0;
}

void VelMora::getAuth() {
    const PromoConsent consent = readPromoConsent();
    // The id that consent allows at this moment: none unless isIBA is set, and then whatever
    // advertiser id the consent carries, possibly none.
    auto gateChoice = [&]() -> std::optional<std::string> {
        return consent.isIBA ? consent.advertiserId : std::nullopt;
    };
    bool install = false;
    std::optional<std::string> id;
    json stored = Data::load("UDID");
    // Anything but a stored text, a null included, counts as a first install and is reported as
    // install=true.
    if (!stored.is_string()) {
        install = true;
        std::optional<std::string> bridgeId;
        if (rt().bridge) {
            try {
                bridgeId = extension::Velmora::service().uniqueId(extension::Velmora::VENDOR);
            } catch (const std::exception&) {
            }
        }
        if (consent.hasGate) {
            id = gateChoice();
            engine::debugLog("[VELMORA] advertiser id : " + consent.advertiserId.value_or("null"));
            engine::debugLog("[VELMORA] is Iba returns : " + flag(consent.isIBA));
        } else {
            id = bridgeId;
        }
        if (bridgeId) engine::debugLog("[VELMORA] unique id : " + *bridgeId);
        engine::debugLog("[VELMORA] udid now : " + id.value_or("null"));
        Data::save("UDID", id ? json(*id) : json());
    } else {
        id = stored.get<std::string>();
    }
    // Consent is read anew for each auth request and wins over the stored id. With "A" stored and
    // isIBA now false, null overwrites "A" and the request below says udid=null. Without a gate
    // the stored id stays.
    if (consent.hasGate) {
        std::optional<std::string> now = gateChoice();
        if (now != id) Data::save("UDID", now ? json(*now) : json());
        id = now;
    }
    udid = id;
    start = true;

    const InitData d = _initData;
    // params carries the key of the latest initWithData call; the key kept by init is only the
    // fallback.
    const std::string key = params.get().value("key", d.key);
    std::string url = Path::url() + "getAuth" + "/index&key=" + Path::value(key) +
                      "&install=" + flag(install) + "&udid=" + deviceIdText(id) +
                      "&instantiate=" + flag(start) + "&installed_games=" + installedGamesText();
    send(url, [](const std::string& text) { getAuthAnswer(text); });

    // The record comes after the first request, so that request of every run says "null".
    if (id && !id->empty() && !rt().storage)
        rt().storage = std::make_unique<StorageInstalledGames>(d.key.empty() ? key : d.key);
}

void VelMora::getAuthAnswer(const std::string& text) {
    // While the gate stands at 1 an answer has already been handled, so a further one is dropped
    // rather than rebuilding the banner and list.
    if (getAuthLoaded == 1) return;
    getAuthLoaded = 1;
    debugLog(" [++++++++ANSWER  FROM  SERVER]:getAuth: ");
    auto parsed = parseAnswer(text, "getAuth");
    if (!parsed) return;
    const json& a = *parsed;
    banner_id = a;
    master_id = readInt(a, "master_id");
    // After a refusal nothing below runs, so the banner data, the list and the list gate keep
    // their state.
    if (!trueLike(a.value("success", json()))) {
        engine::log(std::string("[VELMORA] ") + ERROR_GAME_KEY);
        return;
    }
    Runtime& r = rt();
    if (r.bannerHooks.buildBackgrounds) r.bannerHooks.buildBackgrounds(a);
    if (auto b = a.find("banners"); b != a.end()) {
        dataNextLoaded = *b;
        if (r.bannerHooks.prepareThumbs) r.bannerHooks.prepareThumbs(*b);
    }
    moreGameListloaded = 1;
    auto more = a.find("moreapps");
    if (more == a.end() || !more->is_object()) return;
    if (r.moreGamesApp) r.moreGamesApp->newGamesListFromServer(*more);
    auto total = more->find("total");
    if (total == more->end() || !total->is_number()) return;
    // A total of 0 or less turns the list off and hides it. A positive one turns it on and keeps
    // the id pairs that sendMoreAppsImpressions reports.
    if (total->get<double>() <= 0) {
        moreGamesEnable = false;
        if (r.moreGamesApp) r.moreGamesApp->hide();
    } else {
        moreGamesEnable = true;
        moreGamesAppList = idList(more->value("games", json::array()));
    }
    // Reached only when moreapps carries a numeric total. A 0 leaves the present value alone: with
    // version 2 set at the start, an answer of 1 switches to 1 and an answer of 0 keeps 2.
    if (int v = readInt(a, "banner_version"); v != 0) bannerVersion = v;
    if (int v = readInt(a, "banner_align"); v != 0) bannerAlign = v;
}

void VelMora::hndNewWork() {
    if (params.get().contains("key")) getAuthHnd();
    debugLog("[NTWORK EVENT]:");
}

// Ends the timer after one tick. A gate at 1 is left as it is, since the list has already come.
void VelMora::canSendRequstAgain() {
    rt().listTimer.reset();
    if (moreGameListloaded == 1) return;
    moreGameListloaded = 0;
}

// If the request fails, the gate is still at -1 when the timer ticks 1.5 s later; it then becomes
// 0 and the next call may try again. After an answer it stays at 1.
void VelMora::loadListForMoreGamesApp() {
    if (moreGameListloaded != 0) return;
    moreGameListloaded = -1;
    rt().listTimer = engine::run().clock().every(LIST_GATE_MS, [] { canSendRequstAgain(); });
    getMoreApps();
}

void VelMora::getMoreApps() {
    std::string url = Path::url() +
                      "campaign/viewMoreapps&key=" + Path::value(params.get().value("key", "")) +
                      "&installed_games=" + installedGamesText();
    send(url, [](const std::string& text) { getMoreAppsAnswer(text); });
}

void VelMora::getMoreAppsAnswer(const std::string& text) {
    moreGameListloaded = 1;
    auto parsed = parseAnswer(text, "getMoreApps");
    if (!parsed) return;
    auto games = parsed->find("games");
    // An answer without games leaves the former list and its id pairs in place.
    if (games == parsed->end() || !games->is_array() || games->empty()) {
        engine::log("[VELMORA] VelMora.getMoreApps: " + engine::printableForLog(text, 200));
        return;
    }
    moreGamesAppList = idList(*games);
    if (auto* list = moreGamesApp()) list->newGamesListFromServer(*parsed);
}

void VelMora::getCampaign() {
    if (!inited) return;
    std::string url = Path::url() + "campaign/view&key=" + Path::value(params.get().value("key", "")) +
                      "&installed_games=" + installedGamesText();
    send(url, [](const std::string& text) { getCampaignAnswer(text); });
}

void VelMora::getCampaignAnswer(const std::string& text) {
    auto parsed = parseAnswer(text, "getCampaign");
    if (!parsed) return;
    auto games = parsed->find("games");
    // Only an answer with games replaces dataNextLoaded; an empty one leaves the former campaign
    // for the next showing.
    if (games == parsed->end() || !games->is_array() || games->empty()) {
        engine::log("[VELMORA] VelMora.getCampaign: " + engine::printableForLog(text, 200));
        return;
    }
    dataNextLoaded = *parsed;
    if (auto& prepare = rt().bannerHooks.prepareThumbs) prepare(*parsed);
}

// May ask for a newer list, but does not wait for it: the list already held is shown and
// getMoreAppsAnswer refreshes it later. With moreGamesEnable false nothing opens and no impression
// is reported, though the request may still go out.
void VelMora::showMoreGamesApp(engine::DisplayObject* display) {
    loadListForMoreGamesApp();
    if (!moreGamesEnable) return;
    if (auto* list = moreGamesApp()) list->show(display);
    sendMoreAppsImpressions();
}

void VelMora::moreAppSendClick(const GameInfo& game) {
    // Listeners hear of the click before the browser is opened, and the report goes last.
    DISPACHER().dispatchEvent(MOREAPPS_CLICKED);
    engine::run().browser().open(game.market_url);
    send(Path::url() + "sendData/moreappsClick" + "&id_campaign=" + std::to_string(game.campaign_id) +
             "&game_id=" + std::to_string(game.id_game) + "&master_id=" + std::to_string(master_id.get()) +
             "&device_id=" + deviceIdText(udid),
         nullptr);
}

void VelMora::sendMoreAppsImpressions() {
    send(Path::url() + "sendData/moreappsImpression" +
             "&id_campaigns=" + Path::value(moreGamesAppList.get()) +
             "&master_id=" + std::to_string(master_id.get()) + "&device_id=" + deviceIdText(udid),
         nullptr);
}

void VelMora::sendBannerImpressionsV1() {
    const json& campaign = dataLoaded.get();
    std::string ids;
    if (campaign.is_object()) {
        const json games = campaign.value("games", json::array());
        int total = readInt(campaign, "total");
        // Bounded by both total and the real array size: a total of 5 with three games writes
        // three pairs, and a total of 0 leaves the id list empty.
        for (int i = 0; i < total && games.is_array() && std::size_t(i) < games.size(); ++i) {
            if (!ids.empty()) ids += ",";
            ids += std::to_string(readInt(games[std::size_t(i)], "campaign_id")) + "_" +
                   std::to_string(readInt(games[std::size_t(i)], "game_id"));
        }
    }
    send(Path::url() + "sendData/impression" + "&id_campaigns=" + ids +
             "&master_id=" + std::to_string(master_id.get()) + "&device_id=" + deviceIdText(udid),
         nullptr);
}

std::string VelMora::sendBannerImpressionV2(int campaignId, int gameId) {
    std::string url = Path::url() + "sendData/impression" + "&id_campaign=" + std::to_string(campaignId) +
                      "&master_id=" + std::to_string(master_id.get()) + "&device_id=" + deviceIdText(udid) +
                      "&game_id=" + std::to_string(gameId);
    send(url, nullptr);
    return url;
}

void VelMora::sendBannerClick(const std::string& gameId, const std::optional<std::string>& thumbUdid,
                              int campaignId, int masterId) {
    // Follows the same rule as deviceIdText, but for the id the thumb was built with instead of
    // udid, and without a log line when "null" is sent in its place.
    std::string device =
        Path::carriesPersonalData() && thumbUdid && !thumbUdid->empty() ? *thumbUdid : "null";
    engine::HttpFormFields fields{{"id_game", gameId},
                                  {"device_id", device},
                                  {"creative_id", std::to_string(campaignId)},
                                  {"master_id", std::to_string(masterId)}};
    engine::run().http().post(
        Path::url() + "sendData/click", fields, [](const engine::HttpResponse&) {},
        [](const engine::HttpFailure& f) { engine::log("[VELMORA] " + f.reason); },
        engine::HttpRequestOptions().ownedBy(rt().alive));
}

void VelMora::packageRemoveHandler(const extension::PackageManagerEvent& event) {
    const std::string name = event.packageName.value_or("null");
    debugLog("PackageRemoveHandler() :: " + event.type + " :: " + name);
    send(Path::url() + "sendData" + "/packageRemove&package_id=" + Path::value(name), nullptr);
}

void VelMora::debugLog(const std::string& text) {
    engine::debugLog("[VELMORA] " + text);
    // Stored before the event goes out, so a listener of EXTERNAL_LOG can read the text from
    // testEventText.
    testEventText = text;
    DISPACHER().dispatchEvent(EXTERNAL_LOG);
}

// Games are named only when there is both a device id and a record of them; with either missing,
// the request says "null".
std::string VelMora::installedGamesText() {
    const std::optional<std::string>& id = udid.get();
    auto* storage = rt().storage.get();
    if (!id || id->empty() || !storage) return "null";
    return Path::value(storage->istalledGames());
}

std::string VelMora::deviceIdText(const std::optional<std::string>& id) {
    if (!id || id->empty()) return "null";
    // The device id is personal data: it travels over https, or over http to this machine only.
    if (!Path::carriesPersonalData()) {
        if (!std::exchange(rt().warnedInsecure, true))
            engine::log("[VELMORA] the promotion server is not reached securely: the device id is not sent");
        return "null";
    }
    return Path::value(*id);
}

// A failure is silent: onAnswer is not called and log discards the reason, so only an answer
// changes the client's state. Reports pass nullptr for onAnswer, hence the test before the call.
void VelMora::send(const std::string& url, std::function<void(const std::string&)> onAnswer) {
    engine::run().http().get(
        url,
        [onAnswer = std::move(onAnswer)](const engine::HttpResponse& r) {
            if (onAnswer) onAnswer(r.body);
        },
        [](const engine::HttpFailure& f) { log(f.reason); },
        engine::HttpRequestOptions().ownedBy(rt().alive));
}

}  // namespace nimbleton
