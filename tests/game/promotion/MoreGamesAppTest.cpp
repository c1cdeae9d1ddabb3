// The more-games list's data: the disk cache across runs, merging server lists, the icon downloads
// with their growing delays, and hide.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/store/LengthPrefixedFile.h"
#include "game/promotion/MoreGamesApp.h"
#include "tests/game/promotion/PromoTestSupport.h"

namespace nimbleton::promotest {
namespace {

namespace fs = std::filesystem;

class MoreGamesAppTest : public PromoTest {
protected:
    // The banner's thumbs and backgrounds come from the same picture folder: without them in the auth
    // answer, every picture request counted here is one of the list's icons.
    void SetUp() override {
        PromoTest::SetUp();
        ASSERT_TRUE(server->setPromoPatch("index.php:getAuth/index", R"({"banners":null,"image_h":"","image_v":""})"));
    }
    MoreGamesApp& list() { return *VelMora::moreGamesApp(); }
    fs::path cache() const { return folders / "documents/velmoramoreApps"; }
    std::optional<std::string> listFile() const {
        return engine::LengthPrefixedFile::read(cache() / ("list_" + kKey + ".jsn"));
    }
    bool iconsDone() {
        return r().until(
            [&] { return list().queuedIcons() == 0 && engine::run().http().pendingCount() == 0; });
    }
    static std::vector<std::string> keysOf(const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string k; std::getline(in, k, ',');) out.push_back(k);
        return out;
    }
};

TEST_F(MoreGamesAppTest, TheListAndItsIconsComeBackFromDiskInTheNextRun) {
    startClient();
    ASSERT_TRUE(iconsDone());
    EXPECT_EQ(sent("images/uploads").size(), 12u);
    auto keys = keysOf(listFile().value_or(""));
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys[0], "40_101");
    EXPECT_EQ(keys[11], "42_112");
    auto info =
        nlohmann::json::parse(engine::LengthPrefixedFile::read(cache() / "40/101/info.jsn").value_or("{}"));
    EXPECT_EQ(info["title"], "Puddle Jump");
    EXPECT_EQ(info["icon_loaded"], true);
    EXPECT_TRUE(info["icon_bmp"].is_null());
    auto icon = engine::AppFolders::readText(cache() / "40/101/ico.ibm").value_or("");
    EXPECT_EQ(icon.substr(1, 3), "PNG");
    ASSERT_TRUE(list().getGameInfo(0)->icon_bmp);
    EXPECT_EQ(list().getGameInfo(0)->icon_bmp->width(), 192);

    // The next run shows the cached list at once, before any answer: the server is down.
    startRun();
    server->clearRecords();
    server->setFault("index.php", refserver::Fault::of(refserver::FaultKind::Fail500));
    VelMora::init(kKey);
    VelMora::initByEvent();
    EXPECT_TRUE(VelMora::moreGamesEnable);
    ASSERT_EQ(list().viewList().size(), 12u);
    EXPECT_EQ(list().viewList()[2], "42_103");
    EXPECT_EQ(list().getGameInfo(2)->title, "Bubble Fish Bath");
    EXPECT_FALSE(list().getGameInfo(2)->icon_bmp);  // decoded at the next frame
    r().frames(1);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(list().getGameInfo(i)->icon_bmp) << i;
    EXPECT_EQ(list().getGameInfo(12), nullptr);
    EXPECT_EQ(list().getGameInfo(-1), nullptr);
    ASSERT_TRUE(r().quiet());
    EXPECT_TRUE(sent("images/uploads").empty());
}

TEST_F(MoreGamesAppTest, MergingAServerListTakesNewIconsAndKeepsTheOrderOfTheRun) {
    startClient();
    ASSERT_TRUE(iconsDone());
    const auto firstWrite = fs::last_write_time(cache() / ("list_" + kKey + ".jsn"));
    server->clearRecords();

    // The same list again: nothing is written and nothing is fetched.
    nlohmann::json answer = VelMora::banner_id.get()["moreapps"];
    list().newGamesListFromServer(answer);
    EXPECT_EQ(fs::last_write_time(cache() / ("list_" + kKey + ".jsn")), firstWrite);

    // A later icon date, a featured flag and a title change; the last game left out.
    nlohmann::json next = answer;
    next["games"][0]["icon_last_update"] = "2026-11-21";
    next["games"][1]["featured"] = 1;
    next["games"][2]["title"] = "Renamed";
    next["games"].erase(next["games"].size() - 1);
    next["total"] = 11;
    std::swap(next["games"][3], next["games"][4]);
    list().newGamesListFromServer(next);
    EXPECT_EQ(list().getGameInfo(2)->title, "Bubble Fish Bath");  // a title alone is not taken
    EXPECT_EQ(list().getGameInfo(1)->featured, 1);
    EXPECT_FALSE(list().getGameInfo(0)->icon_loaded);
    ASSERT_TRUE(iconsDone());
    EXPECT_EQ(sent("images/uploads").size(), 2u);
    EXPECT_TRUE(list().getGameInfo(0)->icon_bmp);
    // The run keeps its order and the game the server dropped; the file has the server's order.
    ASSERT_EQ(list().viewList().size(), 12u);
    EXPECT_EQ(list().viewList()[3], "40_104");
    auto keys = keysOf(listFile().value_or(""));
    ASSERT_EQ(keys.size(), 11u);
    EXPECT_EQ(keys[3], "41_105");

    startRun();
    server->setFault("index.php", refserver::Fault::of(refserver::FaultKind::Fail500));
    VelMora::init(kKey);
    VelMora::initByEvent();
    EXPECT_EQ(list().viewList().size(), 11u);
}

TEST_F(MoreGamesAppTest, DownloadsStartFifteenFramesApartAndRetryLaterEachTime) {
    server->setFault("images/uploads", refserver::Fault::of(refserver::FaultKind::Fail500));
    startClient();
    EXPECT_EQ(list().getGameInfo(0)->icon_load_timer, 30);
    EXPECT_EQ(list().getGameInfo(1)->icon_load_timer, 45);
    EXPECT_EQ(list().getGameInfo(2)->icon_load_timer, 60);
    r().frames(29);
    EXPECT_EQ(list().getGameInfo(0)->icon_load_try, 0);
    r().frames(1);
    EXPECT_EQ(list().getGameInfo(0)->icon_load_try, 1);
    EXPECT_EQ(list().getGameInfo(0)->icon_load_timer, 30);
    // The failed download is started again 30 frames later, the next one 60 frames after that.
    int framesToRetry = 0;
    while (list().getGameInfo(0)->icon_load_try == 1 && framesToRetry < 100) {
        r().frames(1);
        ++framesToRetry;
    }
    EXPECT_EQ(framesToRetry, 30);
    EXPECT_EQ(list().getGameInfo(0)->icon_load_try, 2);
    EXPECT_EQ(list().getGameInfo(0)->icon_load_timer, 60);
    ASSERT_TRUE(r().quiet());
    EXPECT_EQ(list().queuedIcons(), 12u);
    EXPECT_FALSE(list().getGameInfo(0)->icon_bmp);
}

TEST_F(MoreGamesAppTest, AnIconThatIsNoPictureIsFetchedAgain) {
    startClient();
    ASSERT_TRUE(iconsDone());
    // An empty file, a text, and a PNG whose header claims a picture of 32767 x 32767.
    const std::string hugePng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x7f\xff\0\0\x7f\xff", 24);
    for (const std::string& bytes : {std::string(), std::string("not a picture"), hugePng}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(engine::AppFolders::writeText(cache() / "40/101/ico.ibm", bytes));
        startRun();
        server->clearRecords();
        VelMora::init(kKey);
        VelMora::initByEvent();
        r().frames(1);
        EXPECT_FALSE(list().getGameInfo(0)->icon_bmp);
        EXPECT_FALSE(list().getGameInfo(0)->icon_loaded);
        ASSERT_TRUE(iconsDone());
        EXPECT_EQ(sent("images/uploads").size(), 1u);
        EXPECT_TRUE(list().getGameInfo(0)->icon_bmp);
    }
}

TEST(MoreGamesDates, IsNewVersionComparesPositionByPosition) {
    struct Case {
        const char* next;
        const char* old;
        bool newer;
    };
    for (Case c : {Case{"2026-11-21", "2026-11-20", true}, Case{"2026-11-20", "2026-11-20", false},
                   Case{"2026-11-19", "2026-11-20", false}, Case{"10", "9", false},
                   Case{"2026-12-01", "", true}, Case{"", "2026", false}}) {
        EXPECT_EQ(isNewVersion(c.next, c.old), c.newer) << c.next << " vs " << c.old;
    }
}

}  // namespace
}  // namespace nimbleton::promotest
