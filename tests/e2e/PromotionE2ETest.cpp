// The promotion client inside the whole game: nothing goes to the promotion server before consent is
// settled, the advertising id leaves only with consent to interest-based ads, whatever the server
// does the game reaches its cover, and a row of the more-games list leaves for its store page and is
// reported only after a grown-up passed the check.
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/device/AdvertisingIdSimulated.h"
#include "game/boot/BootUp.h"
#include "game/code/main.h"
#include "game/leave/ParentsGateOut.h"
#include "game/promotion/MoreGamesApp.h"
#include "game/promotion/VelMora.h"
#include "tests/e2e/GameHarness.h"

namespace {

using e2e::GameHarness;
using e2e::HarnessOptions;

// A distinctive value, so a plain substring search over a request's query or body is enough to
// show whether the id left the device.
const std::string kAdId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

bool atCover(GameHarness& h) { return h.player().find("gameLayer.KcSkin") != nullptr; }

std::vector<refserver::RecordedRequest> promotion(GameHarness& h) {
    return h.server()->requests("index.php");
}

// The empty request list only means something while the consent flow is really waiting. The test
// therefore first waits for the consent script's request, then lets 300 more frames pass, and
// asserts that BootUp is still not initialised before it looks at the promotion requests.
TEST(PromotionE2ETest, NothingGoesToThePromotionServerWhileTheConsentPopupsAreOpen) {
    HarnessOptions o;
    o.consentStored = false;
    GameHarness h(o);
    ASSERT_TRUE(h.runUntil([&] { return h.server()->requests("consent.php:script").size() == 1; }, 300));
    h.player().frames(300);
    ASSERT_FALSE(nimbleton::BootUp::instance().isInit());
    EXPECT_TRUE(promotion(h).empty());
    EXPECT_FALSE(nimbleton::VelMora::inited);
}

TEST(PromotionE2ETest, WithoutConsentToInterestBasedAdsTheAdvertisingIdIsInNoRequest) {
    // The stored decision of the harness refuses interest-based ads (int_iba 0).
    GameHarness h;
    // The device has an id to give, so its absence from the requests comes from the stored
    // decision and not from a missing id. It is installed before any frame is run here.
    auto adId = std::make_shared<engine::SimulatedAdvertisingIdService>();
    adId->identifier = kAdId;
    engine::run().installAdvertisingId(adId);
    ASSERT_TRUE(h.runUntil([&] { return atCover(h); }, 600));
    ASSERT_TRUE(h.runUntil([&] { return nimbleton::VelMora::getAuthLoaded == 1; }, 300));
    nimbleton::main::instanse->btnLinkHandler(nullptr);
    h.player().frames(60);
    auto sent = promotion(h);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].route, "index.php:getAuth/index");
    // Searches the requests of every route, not just the promotion ones, since the id must not
    // leave by another way either.
    for (const auto& q : h.server()->requests()) {
        EXPECT_EQ(q.query.find(kAdId), std::string::npos) << q.route << " " << q.query;
        EXPECT_EQ(q.body.find(kAdId), std::string::npos) << q.route;
    }
    for (const auto& q : sent) {
        // A refused id is sent as the text "null". A request that carries neither field passes
        // this loop untouched.
        for (const auto& [name, value] : q.pairs)
            if (name == "udid" || name == "device_id") {
                EXPECT_EQ(value, "null") << q.route;
            }
    }
    EXPECT_GE(h.server()->requests("index.php:sendData/moreappsImpression").size(), 1u);
}

TEST(PromotionE2ETest, WithConsentTheAdvertisingIdIsTheDeviceIdAndTheSecondRunIsNoInstall) {
    std::filesystem::path folders;
    {
        GameHarness first;
        // The folders have to outlive this harness, because the stored decision in them is edited
        // next and then reused by two more runs.
        first.keepFolders();
        folders = first.folders();
    }
    {
        // The stored decision of that device now allows interest-based ads.
        engine::AppFolders::overrideRoot(folders);
        // The store is closed on both sides of the edit, so the record is opened under the
        // overridden root and no open store is carried into the next harness.
        engine::run().closeStore();
        engine::SharedRecord rec("velEU");
        for (auto& v : rec.data["level"])
            if (v["name"] == "int_iba") v["value"] = 1;
        ASSERT_TRUE(rec.flush());
        engine::run().closeStore();
        engine::AppFolders::clearOverride();
    }
    // Both rounds share the same folders, so the order matters: the first sends install "true",
    // and the second finds what the first left behind and sends "false".
    for (const char* install : {"true", "false"}) {
        SCOPED_TRACE(install);
        HarnessOptions o;
        o.reuseFolders = folders;
        GameHarness h(o);
        auto adId = std::make_shared<engine::SimulatedAdvertisingIdService>();
        adId->identifier = kAdId;
        engine::run().installAdvertisingId(adId);
        ASSERT_TRUE(h.runUntil([&] { return nimbleton::VelMora::getAuthLoaded == 1; }, 600));
        auto auth = h.server()->requests("index.php:getAuth/index");
        ASSERT_EQ(auth.size(), 1u);
        std::string udid, sentInstall;
        for (const auto& [name, value] : auth[0].pairs) {
            if (name == "udid") udid = value;
            if (name == "install") sentInstall = value;
        }
        EXPECT_EQ(udid, kAdId);
        EXPECT_EQ(sentInstall, install);
    }
    // The kept folders are removed by hand. With the error code a failed removal does not throw
    // and cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folders, ec);
}

TEST(PromotionE2ETest, EveryFaultOfThePromotionServerStillOpensTheCover) {
    using refserver::Fault;
    using refserver::FaultKind;
    for (Fault f : {Fault::delay(2000), Fault::of(FaultKind::Fail500), Fault::of(FaultKind::Drop),
                    Fault::of(FaultKind::Empty), Fault::of(FaultKind::Garbage), Fault::oversized(6u << 20)}) {
        SCOPED_TRACE(int(f.kind));
        GameHarness h;
        // The fault is set before the first frame runs, so even the opening getAuth request meets
        // it. Each fault gets a new harness, which keeps the request count of one per round.
        h.server()->setFault("index.php", f);
        h.server()->setFault("images/uploads", f);
        ASSERT_TRUE(h.runUntil([&] { return atCover(h); }, 600));
        h.player().frames(90);
        EXPECT_EQ(h.server()->requests("index.php:getAuth/index").size(), 1u);  // no retry by itself
        EXPECT_NE(nimbleton::VelMora::getAuthLoaded, -1);                       // the gate reopened
    }
}

TEST(PromotionE2ETest, AListRowOpensItsStorePageAndIsReportedOnlyAfterThePassedCheck) {
    GameHarness h;
    ASSERT_TRUE(h.runUntil([&] { return atCover(h); }, 600));
    ASSERT_TRUE(h.runUntil([&] { return nimbleton::VelMora::getAuthLoaded == 1; }, 300));
    h.player().frames(30);
    ASSERT_TRUE(h.player().tap("gameLayer.KcSkin.moreBt"));
    auto* list = nimbleton::VelMora::moreGamesApp();
    ASSERT_TRUE(list);
    ASSERT_TRUE(h.runUntil([&] { return list->visible() && !list->viewList().empty(); }, 300));
    h.player().frames(30);
    auto clicks = [&] { return h.server()->requests("index.php:sendData/moreappsClick"); };
    // The failed answer has to come first: the empty checks at the start of the "pass" round are
    // what prove that "fail" neither reported a click nor opened a page.
    for (const char* answer : {"fail", "pass"}) {
        SCOPED_TRACE(answer);
        h.player().tap(700, 300);
        ASSERT_TRUE(nimbleton::ParentsGateOut::current()) << "the check comes before the store";
        h.player().frames(10);
        EXPECT_TRUE(clicks().empty());
        EXPECT_TRUE(h.browser().opened().empty());
        ASSERT_TRUE(h.player().runLine(std::string("gate ") + answer));
        h.player().frames(30);
    }
    ASSERT_EQ(clicks().size(), 1u);
    ASSERT_EQ(h.browser().opened().size(), 1u);
    // The reported game is the one whose store page opened.
    std::string game;
    // The lambda returns a fresh vector, so it is kept in a local; looping over the pairs of a
    // temporary would leave the loop with dangling references.
    const auto reported = clicks();
    for (const auto& [name, value] : reported[0].pairs)
        if (name == "game_id") game = value;
    bool match = false;
    // The rows end at the first null info. With no row of the reported id, match stays false.
    for (int i = 0; list->getGameInfo(i); ++i)
        if (std::to_string(list->getGameInfo(i)->id_game) == game)
            match = list->getGameInfo(i)->market_url == h.browser().lastUrl();
    EXPECT_TRUE(match) << game << " " << h.browser().lastUrl();
    // The back key closes the list; the cover is there again.
    h.player().key(engine::Keys::BACK);
    h.player().frames(5);
    // The list is hidden, not destroyed, so the raw pointer taken earlier is still used here.
    EXPECT_FALSE(list->visible());
    EXPECT_TRUE(atCover(h));
}

}  // namespace
