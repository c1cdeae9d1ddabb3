// The promotion client against the reference server: the start, the device id and install flag across
// runs, the gates, the auth answer, the list, the keys and the exact addresses of requests and reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/events/Event.h"
#include "engine/store/KeyValueStore.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/StorageInstalledGames.h"
#include "game/promotion/extension/NativeContext.h"
#include "game/promotion/extension/PackageManagerEvent.h"
#include "game/promotion/utils/Data.h"
#include "game/promotion/utils/Path.h"
#include "tests/game/promotion/PromoTestSupport.h"

namespace nimbleton::promotest {
namespace {

const char* const kAdId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// The client's state sits in static members of VelMora, so a test that wants a clean start calls
// startRun() rather than building a new object. The server's request records are separate from
// that: they last until clearRecords(), which matters for the counts below.
class VelMoraTest : public PromoTest {};

TEST_F(VelMoraTest, InitStoresOnlyAndTheFirstInitByEventStartsOnce) {
    VelMora::init(kKey, 1, -1);
    // Sixty frames give a request that init might wrongly send the time to go out, so the empty
    // list below means something.
    r().frames(60);
    EXPECT_FALSE(VelMora::inited);
    EXPECT_TRUE(sent("index.php").empty());

    VelMora::initByEvent();
    VelMora::initByEvent();
    // In these tests getAuthLoaded reads -1 while a request holds the gate shut, 0 once the gate
    // is open again and 1 after an answer was taken.
    ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1; }));
    // Waiting for quiet before counting lets a second request, had the repeated initByEvent made
    // one, reach the server and be seen.
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(sent("index.php:getAuth/index").size(), 1u);
    EXPECT_EQ(VelMora::bannerVersion, 2);  // the server's banner_version 2 replaced the 1 of init
    EXPECT_EQ(VelMora::bannerAlign, -1);   // its banner_align 0 left it

    // A second start replaces the key, version and alignment (and the banner geometry) only.
    VelMora::params.get()["thumb_size"] = 140;
    VelMora::initWithData("ffffffffffffffffffffffffffffffff", 1, 1);
    // The whole object is compared, so the thumb_size planted above must be gone and the new key
    // must be the sole member.
    EXPECT_EQ(VelMora::params.get(), nlohmann::json({{"key", "ffffffffffffffffffffffffffffffff"}}));
    EXPECT_EQ(VelMora::bannerVersion, 1);
    EXPECT_EQ(VelMora::bannerAlign, 1);
    r().frames(10);
    // The bare script name matches requests of any route, so this rules out a list request as well
    // as a second auth request.
    EXPECT_EQ(sent("index.php").size(), 1u);  // nothing restarts
}

TEST_F(VelMoraTest, ConsentRefusedSendsNoDeviceIdInAnyRunAndMakesNoRecord) {
    // The second run is there to show that the first left nothing behind: a stored record would
    // turn its install flag to "false", as the next test shows.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) startRun();
        // The advertising id is supplied although consent, the second value, is false. The "null"
        // in the requests therefore comes from the refusal and not from a missing id.
        r().values = {true, false, std::string(kAdId)};
        startClient();
        // A network change 6 s later authenticates again.
        seconds(6.1);
        r().networkChange();
        // The server's records are not cleared between the runs, so the expected count grows: 2
        // requests after run 0 and 4 after run 1.
        ASSERT_TRUE(
            r().until([&] { return sent("index.php:getAuth/index").size() == std::size_t(2 * run + 2); }));
        ASSERT_TRUE(r().quiet());
        // Showing the list makes one impression report and the click makes one click report, which
        // gives the two of each expected after both runs.
        VelMora::showMoreGamesApp(r().app->stagePtr().get());
        VelMora::moreAppSendClick(*VelMora::moreGamesApp()->getGameInfo(0));
        ASSERT_TRUE(r().quiet());
    }
    for (const auto& q : sent("index.php:getAuth/index")) {
        EXPECT_EQ(pair(q, "install"), "true");
        EXPECT_EQ(pair(q, "udid"), "null");
        EXPECT_EQ(pair(q, "installed_games"), "null");
    }
    auto reports = sent("index.php:sendData/moreappsImpression");
    auto clicks = sent("index.php:sendData/moreappsClick");
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(clicks.size(), 2u);
    for (const auto& q : {reports[0], reports[1], clicks[0], clicks[1]})
        EXPECT_EQ(pair(q, "device_id"), "null");
    // The record is looked for in three places, the object in memory, its file and the key-value
    // store, since a trace in one of them would be enough to change the next run.
    EXPECT_EQ(VelMora::storageInstalledGames(), nullptr);
    EXPECT_FALSE(engine::AppFolders::exists(folders / "documents/velmorainstalledList/installedGames.str"));
    EXPECT_EQ(engine::run().store().read("velmorainstalledList"), nlohmann::json::object());
    // This searches the raw query of every recorded request, so the id is caught whatever
    // parameter it might travel in.
    for (const auto& q : server->requests()) EXPECT_EQ(q.query.find(kAdId), std::string::npos) << q.query;
}

TEST_F(VelMoraTest, InstallFlagAndDeviceIdAcrossRuns) {
    struct Case {
        const char* adId;
        const char* install;
    };
    // First run with consent, a second run, then a run whose advertising id changed.
    const Case cases[] = {{kAdId, "true"}, {kAdId, "false"}, {"0a0a0a0a-new-id", "false"}};
    // The runs build on one another, so the order of the cases matters. The third has a new
    // advertising id but still expects install "false": the flag follows from an earlier run
    // having been recorded, not from the id.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) startRun();
        // Dropping the earlier runs' requests lets the counts and the [0] lookups below refer to
        // this run alone.
        server->clearRecords();
        r().values = {true, true, std::string(cases[i].adId)};
        startClient();
        auto auth = sent("index.php:getAuth/index");
        ASSERT_EQ(auth.size(), 1u);
        EXPECT_EQ(pair(auth[0], "install"), cases[i].install);
        EXPECT_EQ(pair(auth[0], "udid"), cases[i].adId);
        EXPECT_EQ(pair(auth[0], "instantiate"), "true");
        // The first auth request of every run says "null"; the requests after it carry the record's list.
        EXPECT_EQ(pair(auth[0], "installed_games"), "null");
        // The stored id follows the current one: after the third run it is the changed id, not the
        // one from the first run.
        EXPECT_EQ(Data::load("UDID"), cases[i].adId);
        // The auth answer has already set the list flag to 1, and with 1 no list request goes out.
        // Setting it to 0 by hand opens that gate without waiting for a fresh run.
        VelMora::moreGameListloaded = 0;
        VelMora::showMoreGamesApp(nullptr);
        VelMora::getCampaign();
        ASSERT_TRUE(r().quiet());
        ASSERT_EQ(sent("index.php:campaign/viewMoreapps").size(), 1u);
        // The record now exists and holds this game's own key, so that key stands where the auth
        // request said "null".
        EXPECT_EQ(pair(sent("index.php:campaign/viewMoreapps")[0], "installed_games"), kKey);
        EXPECT_EQ(pair(sent("index.php:campaign/view")[0], "installed_games"), kKey);
    }
}

TEST_F(VelMoraTest, AuthGateLetsOneRequestOutEverySixSecondsAndIgnoresALateAnswer) {
    // The first answer comes late: the gate reopens at 6 s, a network change sends a second request,
    // whose quick answer is taken; the late one is then ignored.
    server->setFault("index.php:getAuth/index", refserver::Fault::delay(3000));
    VelMora::init(kKey);
    VelMora::initByEvent();
    ASSERT_TRUE(r().until([&] { return sent("index.php:getAuth/index").size() == 1; }));
    // Calling the network handler directly is the same trigger as a network change. It must be
    // dropped here, since the first request went out a moment ago; the count after 3 s confirms
    // it.
    VelMora::hndNewWork();  // the gate is shut
    seconds(3);
    EXPECT_EQ(sent("index.php:getAuth/index").size(), 1u);
    EXPECT_EQ(VelMora::getAuthLoaded, -1);
    // The two waits add up to 6.1 s, just past the 6 s after which the gate opens although no
    // answer has come.
    seconds(3.1);
    EXPECT_EQ(VelMora::getAuthLoaded, 0);
    server->clearFaults();
    // The patched master_id marks the second answer: 777 means that one was taken, 3101 would mean
    // the late one was.
    server->setPromoPatch("index.php:getAuth/index", R"({"master_id": 777})");
    VelMora::hndNewWork();
    ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1; }));
    EXPECT_EQ(VelMora::master_id, 777);
    // With the patch gone, the late answer carries the server's own 3101, so taking it by mistake
    // would show as a change from 777.
    server->setPromoPatch("index.php:getAuth/index", "");
    // Both answers must have left the server before the last checks; otherwise 777 could still
    // stand merely because the late one had not arrived.
    ASSERT_TRUE(server->waitForAnswers("index.php:getAuth/index", 2, std::chrono::seconds(8)));
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(VelMora::master_id, 777);  // the late answer (master_id 3101) was ignored
    EXPECT_EQ(sent("index.php:getAuth/index").size(), 2u);
}

TEST_F(VelMoraTest, TheAuthAnswerSetsTheBannerAndTheList) {
    struct Case {
        const char* patch;
        int align;
        int version;
        bool enable;
    };
    // Every case starts from init with alignment 1 and version 1. A patch changes just the members
    // it names, so the first case still gets the server's version 2, while its alignment 0 leaves
    // the 1 of init. Nulls leave both values of init, and -1 is a real alignment that replaces the
    // 1. The last case sends an empty list, which switches the list off.
    const Case cases[] = {
        {R"({"banner_align": 0})", 1, 2, true},
        {R"({"banner_align": null, "banner_version": null})", 1, 1, true},
        {R"({"banner_align": -1, "banner_version": 1})", -1, 1, true},
        {R"({"banner_align": 1})", 1, 2, true},
        {R"({"moreapps": {"total": 0, "games": []}})", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch);
        startRun();
        server->setPromoPatch("index.php:getAuth/index", c.patch);
        VelMora::init(kKey, 1, 1);
        VelMora::initByEvent();
        VelMora::moreGamesApp()->show(nullptr);  // a list open from the cache
        int dismissed = 0;
        // The listener is in place before the answer is handled, so the dismissal that an empty
        // list causes for the open list is counted.
        auto sub =
            VelMora::DISPACHER().listen(VelMora::MOREAPPS_DISMISSED, [&](engine::Event&) { ++dismissed; });
        ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1; }));
        EXPECT_EQ(VelMora::bannerAlign, c.align);
        EXPECT_EQ(VelMora::bannerVersion, c.version);
        EXPECT_EQ(VelMora::moreGamesEnable, c.enable);
        EXPECT_EQ(VelMora::master_id, 3101);
        EXPECT_EQ(VelMora::moreGameListloaded, 1);
        EXPECT_EQ(dismissed, c.enable ? 0 : 1);
        EXPECT_EQ(VelMora::moreGamesApp()->visible(), c.enable);
        if (c.enable) {
            // An entry is campaign_game, and entries are joined by commas. The 16 characters cover
            // 40_101, 41_102 and the campaign 42 of the third entry.
            EXPECT_EQ(VelMora::moreGamesAppList.get().substr(0, 16), "40_101,41_102,42");
            EXPECT_EQ(VelMora::dataNextLoaded.get().value("total", 0), 3);
        }
    }
}

TEST_F(VelMoraTest, AnUnknownKeyIsRejectedAndAnAnswerWithoutItsMembersStopsQuietly) {
    engine::LogCapture logs;
    VelMora::init("00000000000000000000000000000000");
    VelMora::initByEvent();
    // A refusal is an answer too: the gate value goes to 1 just as after a success, so 1 alone
    // does not mean that the list can be used.
    ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1; }));
    EXPECT_TRUE(logs.contains("Cant't load the VelMora API. Put a correct game key."));
    EXPECT_FALSE(VelMora::moreGamesEnable);
    EXPECT_EQ(VelMora::moreGameListloaded, -1);  // the list gate was not touched

    // Members the handling reads are missing: it stops there, what it did stays.
    startRun();
    server->setPromoPatch("index.php:getAuth/index", R"({"moreapps": null})");
    VelMora::init(kKey);
    VelMora::initByEvent();
    ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1; }));
    // The master id, the list flag and the banner version are set although moreapps is null. Only
    // the enabling of the list, which needs that member, is left undone.
    EXPECT_EQ(VelMora::master_id, 3101);
    EXPECT_EQ(VelMora::moreGameListloaded, 1);
    EXPECT_FALSE(VelMora::moreGamesEnable);
    EXPECT_EQ(VelMora::bannerVersion, 2);
}

TEST_F(VelMoraTest, TheListGateOpensAfterOneAndAHalfSecondsAndAListAnswerDoesNotEnableTheList) {
    // No cached list and no successful auth answer.
    server->setFault("index.php:getAuth/index", refserver::Fault::of(refserver::FaultKind::Fail500));
    VelMora::init(kKey);
    VelMora::initByEvent();
    VelMora::showMoreGamesApp(nullptr);
    r().frames(30);
    EXPECT_TRUE(sent("index.php:campaign/viewMoreapps").empty());
    // Together with the 30 frames before it, this wait passes the one and a half seconds, and the
    // list gate goes to 0.
    seconds(1.2);
    EXPECT_EQ(VelMora::moreGameListloaded, 0);
    // The first call, made while the gate was shut, was dropped and not queued, so the list has to
    // be asked for again. The single request counted at the end confirms this.
    VelMora::showMoreGamesApp(nullptr);
    ASSERT_TRUE(r().until([&] { return VelMora::moreGameListloaded == 1; }));
    EXPECT_EQ(VelMora::moreGamesApp()->viewList().size(), 12u);
    // Twelve entries are loaded, but enabling is left to the auth answer. The list therefore stays
    // hidden, and as nothing was shown no impression is reported.
    EXPECT_FALSE(VelMora::moreGamesEnable);
    EXPECT_FALSE(VelMora::moreGamesApp()->visible());
    EXPECT_TRUE(sent("index.php:sendData/moreappsImpression").empty());
    // The long wait shows that time does not reopen the gate once a list was loaded: the flag
    // stays at 1 and the next call sends nothing.
    seconds(3);
    VelMora::showMoreGamesApp(nullptr);
    r().frames(5);
    EXPECT_EQ(sent("index.php:campaign/viewMoreapps").size(), 1u);  // final for the run
}

TEST_F(VelMoraTest, BackAndMenuKeysCloseAnOpenListAheadOfOtherListeners) {
    startClient();
    auto& stage = r().app->stage();
    int later = 0, dismissed = 0;
    bool prevented = false;
    // This listener joins after the client has started, so it stands behind the client's own. Its
    // counter tells whether the client let a key event travel on, and prevented tells in what
    // state.
    auto subLater = stage.listen(engine::KeyboardEvent::KEY_DOWN, [&](engine::Event& e) {
        ++later;
        prevented = e.isDefaultPrevented();
    });
    auto subDismissed =
        VelMora::DISPACHER().listen(VelMora::MOREAPPS_DISMISSED, [&](engine::Event&) { ++dismissed; });

    // No list is open yet, so the client prevents the default action but does not stop the event;
    // the later listener still runs once.
    EXPECT_FALSE(stage.keyDown(engine::Keys::BACK));  // default prevented: the app does not exit
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(prevented);
    EXPECT_EQ(dismissed, 0);

    for (int key : {engine::Keys::BACK, engine::Keys::MENU}) {
        VelMora::showMoreGamesApp(r().app->stagePtr().get());
        ASSERT_TRUE(VelMora::moreGamesApp()->visible());
        // With the list open the key is used up by closing it. The counter stays at 1 for both
        // keys, and each closing adds one dismissal, hence the 2 below.
        stage.keyDown(key);
        EXPECT_FALSE(VelMora::moreGamesApp()->visible());
        EXPECT_EQ(later, 1);  // stopped: later listeners don't see it
    }
    EXPECT_EQ(dismissed, 2);
    EXPECT_TRUE(stage.keyDown(engine::Keys::MENU));  // a closed list lets the menu key pass
    EXPECT_EQ(later, 2);

    r().app->goBackground();
    EXPECT_TRUE(VelMora::appDeactivatedNow);
    r().app->goForeground();
    EXPECT_FALSE(VelMora::appDeactivatedNow);
}

TEST_F(VelMoraTest, RequestsAndReportsAreAddressedCharacterForCharacter) {
    // The id holds an ampersand, an equals sign and a space, which unescaped would split or break
    // the query. In an address it must read ab%26c%3Dd%20e, with the space as %20 and not as a
    // plus sign.
    r().values = {true, true, std::string("ab&c=d e")};
    startClient();
    VelMora::moreGameListloaded = 0;
    VelMora::showMoreGamesApp(nullptr);
    VelMora::getCampaign();
    VelMora::moreAppSendClick(*VelMora::moreGamesApp()->getGameInfo(0));
    // sendBannerImpressionsV1 takes no arguments, so the banners it is to report are placed in
    // dataLoaded first.
    VelMora::dataLoaded = VelMora::dataNextLoaded.get();
    VelMora::sendBannerImpressionsV1();
    // The returned address is compared in full, with the server's base, and the same request is
    // checked again below as the server received it.
    EXPECT_EQ(VelMora::sendBannerImpressionV2(42, 103),
              server->baseUrl() +
                  "/index.php?r=sendData/impression&id_campaign=42&master_id=3101"
                  "&device_id=ab%26c%3Dd%20e&game_id=103");
    // This id is passed in by hand and differs from the run's own, so the form below shows that
    // the argument is what is sent.
    VelMora::sendBannerClick("103", std::string("ab&c"), 42, 3101);
    VelMora::packageRemoveHandler(
        extension::PackageManagerEvent(extension::PackageManagerEvent::PACKAGE_REMOVED, "air.com.orbello.x"));
    ASSERT_TRUE(r().quiet());
    const std::string udid = "ab%26c%3Dd%20e";
    auto query = [&](const std::string& route, std::size_t i = 0) {
        auto q = sent(route);
        return i < q.size() ? q[i].query : std::string("<none>");
    };
    EXPECT_EQ(query("index.php:sendData/packageRemove"),
              "r=sendData/packageRemove&package_id=air.com.orbello.x");
    EXPECT_EQ(query("index.php:getAuth/index"), "r=getAuth/index&key=" + kKey + "&install=true&udid=" + udid +
                                                    "&instantiate=true&installed_games=null");
    EXPECT_EQ(query("index.php:campaign/viewMoreapps"),
              "r=campaign/viewMoreapps&key=" + kKey + "&installed_games=" + kKey);
    EXPECT_EQ(query("index.php:campaign/view"), "r=campaign/view&key=" + kKey + "&installed_games=" + kKey);
    EXPECT_EQ(query("index.php:sendData/moreappsClick"),
              "r=sendData/moreappsClick&id_campaign=40&game_id=101&master_id=3101&device_id=" + udid);
    // The first 70 characters end exactly after the fourth entry, 40_104; the rest of the
    // twelve-entry list is left unchecked.
    EXPECT_EQ(query("index.php:sendData/moreappsImpression").substr(0, 70),
              "r=sendData/moreappsImpression&id_campaigns=40_101,41_102,42_103,40_104");
    std::vector<std::string> impressions;
    for (const auto& q : sent("index.php:sendData/impression")) impressions.push_back(q.query);
    // The order in which the two reports reach the server is not part of the contract, so they are
    // matched in any order. The first form lists several banners under id_campaigns; the second
    // names one campaign and puts its game at the end.
    EXPECT_THAT(impressions, ::testing::UnorderedElementsAre(
                                 "r=sendData/impression&id_campaigns=40_101,41_102,42_103&master_id=3101"
                                 "&device_id=" +
                                     udid,
                                 "r=sendData/impression&id_campaign=42&master_id=3101&device_id=" + udid +
                                     "&game_id=103"));
    auto click = sent("index.php:sendData/click");
    ASSERT_EQ(click.size(), 1u);
    EXPECT_EQ(click[0].method, "POST");
    EXPECT_EQ(click[0].query, "r=sendData/click");
    // The click travels as form fields, with nothing but the route in the query. The pairs are the
    // decoded values, so the id shows its plain ampersand here.
    EXPECT_EQ(click[0].form,
              (refserver::Pairs{
                  {"id_game", "103"}, {"device_id", "ab&c"}, {"creative_id", "42"}, {"master_id", "3101"}}));
    EXPECT_EQ(r().browser->lastUrl(), "market://details?id=air.com.orbello.puddlejump");
}

TEST_F(VelMoraTest, ClicksDismissalsAndDebugLinesReachTheDispatcher) {
    startClient();
    std::vector<std::string> heard;
    engine::Subscriptions subs;
    subs += VelMora::DISPACHER().listen(VelMora::MOREAPPS_CLICKED,
                                        [&](engine::Event&) { heard.push_back("moreAppsClicked"); });
    // The event itself is not read for the line; the listener takes the text from testEventText,
    // which must therefore be set before the event is sent.
    subs += VelMora::DISPACHER().listen(VelMora::EXTERNAL_LOG, [&](engine::Event&) {
        heard.push_back("externalLog:" + VelMora::testEventText.get());
    });
    VelMora::moreAppSendClick(*VelMora::moreGamesApp()->getGameInfo(2));
    VelMora::hndNewWork();
    // The whole vector is compared, so a second event of either type, or the two in the other
    // order, would fail.
    EXPECT_EQ(heard, (std::vector<std::string>{"moreAppsClicked", "externalLog:[NTWORK EVENT]:"}));
    EXPECT_EQ(r().browser->lastUrl(), "market://details?id=air.com.orbello.bubblefish");
}

TEST_F(VelMoraTest, TheDeviceIdTravelsOnlyOverHttpsOrToThisMachine) {
    struct Case {
        const char* server;
        bool allowed;
    };
    // The look-alike host 127.0.0.1.example.com shows that the host must match as a whole and not
    // by its beginning. The last case covers a scheme in capitals and an address on a local
    // network, which is still another machine.
    for (Case c : {Case{"https://promo.example.com", true}, Case{"http://127.0.0.1:8765", true},
                   Case{"http://localhost:1/", true}, Case{"http://[::1]:80", true},
                   Case{"http://promo.example.com", false}, Case{"http://127.0.0.1.example.com", false},
                   Case{"HTTP://10.0.0.2:8765", false}}) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(Path::carriesPersonalData(c.server), c.allowed);
        Settings::overridePromoServer(c.server);
        // A refused id becomes the text "null", the same word a request carries when there is no
        // id.
        EXPECT_EQ(VelMora::deviceIdText(std::string("id-1")), c.allowed ? "id-1" : "null");
    }
}

TEST_F(VelMoraTest, EveryFaultModeLeavesTheClientWorkingWithoutRetries) {
    using refserver::Fault;
    using refserver::FaultKind;
    for (Fault f : {Fault::delay(300), Fault::of(FaultKind::Fail500), Fault::of(FaultKind::Drop),
                    Fault::of(FaultKind::Empty), Fault::of(FaultKind::Garbage), Fault::oversized(6u << 20)}) {
        SCOPED_TRACE(int(f.kind));
        startRun();
        server->clearRecords();
        server->setFault("index.php", f);
        r().values = {true, true, std::string(kAdId)};
        VelMora::init(kKey);
        VelMora::initByEvent();
        ASSERT_TRUE(r().quiet());
        // Two seconds open the list gate, so the list call below can send its request. With the 5
        // s that follow they make 7 s, which passes the 6 s of the auth gate.
        seconds(2);
        VelMora::showMoreGamesApp(nullptr);
        ASSERT_TRUE(r().quiet());
        seconds(5);
        // One auth request and one list request; nothing went again by itself.
        EXPECT_EQ(sent("index.php:getAuth/index").size(), 1u);
        // The count may be 0 or 1: where the auth answer did arrive it has already supplied the
        // list, and no list request is needed.
        EXPECT_LE(sent("index.php:campaign/viewMoreapps").size(), 1u);
        // The gates reopen: with the server well again, the next network change authenticates.
        EXPECT_EQ(VelMora::getAuthLoaded, 0);
        server->clearFaults();
        VelMora::hndNewWork();
        // Both conditions are needed, because the gate value 1 is also reached by an answer that
        // does not enable the list.
        ASSERT_TRUE(r().until([&] { return VelMora::getAuthLoaded == 1 && VelMora::moreGamesEnable; }));
        EXPECT_EQ(sent("index.php:getAuth/index").size(), 2u);
    }
}

}  // namespace
}  // namespace nimbleton::promotest

namespace nimbleton::promotest {
namespace {

TEST_F(VelMoraTest, WithoutABootGateTheDeviceBridgeGivesTheIdAndWithoutTheBridgeTheClientGoesOn) {
    auto native = std::make_shared<extension::SimulatedNativeContext>();
    extension::NativeContext::installFactory([native](const std::string&) { return native; });
    // No consent and no advertising id are given, so an id in a later request can only come from
    // the bridge.
    r().values = {false, false, std::nullopt};
    engine::LogCapture logs;
    startClient();
    EXPECT_TRUE(VelMora::bridgeAvailable());
    // The bridge is made after the first auth request of the start, so that one has no id yet.
    EXPECT_EQ(pair(sent("index.php:getAuth/index")[0], "udid"), "null");
    seconds(6.1);
    r().networkChange();
    ASSERT_TRUE(r().until([&] { return sent("index.php:getAuth/index").size() == 2; }));
    EXPECT_EQ(pair(sent("index.php:getAuth/index")[1], "udid"), "sim-device-0001:vendor");
    EXPECT_EQ(pair(sent("index.php:getAuth/index")[1], "install"), "true");
    EXPECT_TRUE(logs.contains("[VELMORA] unique id : sim-device-0001:vendor"));
    ASSERT_TRUE(r().quiet());
    EXPECT_FALSE(logs.contains("advertiser id : "));

    startRun();
    extension::NativeContext::installFactory(extension::NativeContext::absent());
    r().values = {true, true, std::string(kAdId)};
    // The log and the records still hold the first half's lines and requests. They are cleared so
    // that the checks on absence below look at this run alone.
    logs.clear();
    server->clearRecords();
    startClient();
    EXPECT_FALSE(VelMora::bridgeAvailable());
    EXPECT_TRUE(logs.contains("The native extension context could not be created"));
    EXPECT_FALSE(logs.contains("unique id : "));
    EXPECT_EQ(pair(sent("index.php:getAuth/index")[0], "udid"), kAdId);
}

TEST_F(VelMoraTest, DeviceIdsReachTheDebugLogOnly) {
    std::string normal, debug;
    // The sink sorts lines by their debug flag, which lets the test demand the id in one text and
    // its absence in the other.
    engine::setLogSink(
        [&](const std::string& line, bool isDebug) { (isDebug ? debug : normal) += line + "\n"; });
    r().values = {true, true, std::string(kAdId)};
    startClient();
    VelMora::showMoreGamesApp(nullptr);
    VelMora::moreAppSendClick(*VelMora::moreGamesApp()->getGameInfo(0));
    // The failing server makes the impression report end in an error, so the lines logged for
    // failed requests are covered too.
    server->setFault("index.php", refserver::Fault::of(refserver::FaultKind::Fail500));
    VelMora::sendMoreAppsImpressions();
    ASSERT_TRUE(r().quiet());
    // The sink refers to the two local strings, so it has to be removed before they go out of
    // scope.
    engine::setLogSink(nullptr);
    EXPECT_NE(debug.find(std::string("udid now : ") + kAdId), std::string::npos);
    EXPECT_EQ(normal.find(kAdId), std::string::npos) << normal;
}

}  // namespace
}  // namespace nimbleton::promotest
