// The reference promotion server: answers from its catalogue, the caller's and installed games left out,
// an unknown key without success, pictures by safe names only, and wrong methods or routes refused.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tools/refserver/RefServer.h"

namespace {

using namespace std::chrono_literals;

const std::string kKey = "5f1c0a9e3b7d4e21a8c6f0b2d9e4a713";
const std::string kPuddleJump = "c5023245db070b82d5e6b7e9457fe677";

// GoogleTest builds a new fixture for every test, so the request log and the patches of one test
// never reach another.
class RefServerPromoTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Status and body (0 and the reason on failure).
    std::pair<int, std::string> get(const std::string& path) {
        // The -1 marks "no answer yet"; either callback replaces it, which ends the wait below.
        std::pair<int, std::string> out{-1, ""};
        client.get(
            server.baseUrl() + path,
            [&](const engine::HttpResponse& r) {
                out = {r.status, r.body};
            },
            [&](const engine::HttpFailure& f) {
                out = {f.status, f.reason};
            });
        auto end = std::chrono::steady_clock::now() + 5s;
        // The client is driven by hand until a callback has run. After 5 seconds the pair is still
        // -1 with an empty body, so a silent server fails the expectation instead of hanging the
        // test.
        while (out.first == -1 && std::chrono::steady_clock::now() < end) {
            client.poll();
            std::this_thread::sleep_for(1ms);
        }
        return out;
    }
    nlohmann::json json(const std::string& path) {
        // With exceptions off, a body that is not JSON gives a discarded value, for which
        // is_object() is false.
        return nlohmann::json::parse(get(path).second, nullptr, false);
    }

    refserver::RefServer server;
    engine::HttpClient client;
};

TEST_F(RefServerPromoTest, AuthListAndCampaignComeFromTheCatalogue) {
    auto auth = json("/index.php?r=getAuth/index&key=" + kKey +
                     "&install=true&udid=null&instantiate=true"
                     "&installed_games=null");
    ASSERT_TRUE(auth.is_object());
    EXPECT_EQ(auth["success"], true);
    EXPECT_EQ(auth["image_h"], "banner_h.png");
    EXPECT_EQ(auth["banners"]["total"], 3);
    // Fatal, so the first game is not read from a list of another size.
    ASSERT_EQ(auth["moreapps"]["total"], 12);
    const auto& first = auth["moreapps"]["games"][0];
    EXPECT_EQ(first["title"], "Puddle Jump");
    EXPECT_EQ(first["icon_url"], server.baseUrl() + "/images/uploads/icon_puddle_jump.png");
    for (const char* member :
         {"campaign_id", "id_game", "icon_last_update", "market_url", "priority", "featured"})
        EXPECT_TRUE(first.contains(member)) << member;

    // A game already installed is not offered; nor is the caller itself.
    auto list = json("/index.php?r=campaign/viewMoreapps&key=" + kPuddleJump + "&installed_games=" + kKey);
    // Puddle Jump was one of the 12 games offered above; now it is the caller and drops out, which
    // leaves 11.
    EXPECT_EQ(list["total"], 11);
    for (const auto& g : list["games"]) EXPECT_NE(g["title"], "Puddle Jump");
    auto campaign = json("/index.php?r=campaign/view&key=" + kKey + "&installed_games=" + kPuddleJump);
    EXPECT_EQ(campaign["total"], 3);
    EXPECT_NE(campaign["games"][0]["name"], "Puddle Jump");

    auto unknown = json("/index.php?r=getAuth/index&key=ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(unknown["success"], false);
    // The four calls are auth, list, campaign and the unknown key, so a refused request is logged
    // too. Another index.php call above this line changes the count.
    EXPECT_EQ(server.requests("index.php").size(), 4u);
}

TEST_F(RefServerPromoTest, PicturesAndRoutesAreServedOnlyAsNamed) {
    auto picture = get("/images/uploads/icon_fox_bakery.png");
    EXPECT_EQ(picture.first, 200);
    // A PNG file starts with one non-text byte, then these three letters.
    EXPECT_EQ(picture.second.substr(1, 3), "PNG");
    // %2F is an encoded slash, so the decoded name would climb out of the picture folder.
    EXPECT_EQ(get("/images/uploads/..%2Fcatalogue.json").first, 404);
    EXPECT_EQ(get("/images/uploads/missing.png").first, 404);
    EXPECT_EQ(get("/index.php?r=sendData/click").first, 404);  // a POST route
    EXPECT_EQ(get("/index.php?r=admin/drop").first, 404);
    EXPECT_EQ(json("/index.php?r=sendData/impression&id_campaign=1")["success"], true);
    EXPECT_TRUE(server.setPromoPatch("index.php:getAuth/index", R"({"banner_align": -1})"));
    // A patch has to be a JSON object. The refused array must leave the earlier patch in force,
    // which the next line proves by still reading -1.
    EXPECT_FALSE(server.setPromoPatch("index.php:getAuth/index", "[1]"));
    EXPECT_EQ(json("/index.php?r=getAuth/index&key=" + kKey)["banner_align"], -1);
}

}  // namespace
