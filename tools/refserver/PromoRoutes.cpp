// The promotion server's routes: "/index.php?r=ROUTE&..." answers JSON from the catalogue of the maker's
// games in data/promo/catalogue.json (auth, campaign, more-games list, reports), and "/images/uploads/NAME"
// serves the pictures in data/promo/images/. A game key that the catalogue does not know is answered
// without success. Routes are recorded as "index.php:" + ROUTE and "images/uploads".
#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "tools/refserver/ServerState.h"

namespace refserver {
namespace {

using nlohmann::json;

// The accepted values of "r"; others get a 404. A route added here without a branch of its own in
// answerRoute() would receive the getAuth/index answer, which is the fall-through at its end.
const char* const kRoutes[] = {"getAuth/index",          "campaign/viewMoreapps",       "campaign/view",
                               "sendData/moreappsClick", "sendData/moreappsImpression", "sendData/impression",
                               "sendData/click",         "sendData/packageRemove"};

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first match wins and a missing name gives "". A request without "r" therefore fails the
// lookup in kRoutes.
std::string valueOf(const Pairs& pairs, const std::string& name) {
    for (const auto& [n, v] : pairs) {
        if (n == name) return v;
    }
    return {};
}

// Read anew for each request that needs it, so an edited catalogue counts without a restart.
// Unreadable, malformed and non-object files all come back as null, the one case callers have to
// test.
json catalogue(ServerState& state) {
    auto text = readFile(state.options.dataDir / "promo" / "catalogue.json");
    json j = text ? json::parse(*text, nullptr, false) : json();
    return j.is_object() ? j : json();
}

// Uses the port actually bound, which start() stores before it begins to serve; with port 0 in the
// options it is not known earlier.
std::string imageBase(ServerState& state) {
    return std::string(state.options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(state.port) +
           "/images/uploads/";
}

// The games offered to a caller: the catalogue's games but the caller's own and those already installed,
// by priority (highest first).
json offered(const json& cat, const std::string& key, const std::string& installed) {
    std::vector<std::string> skip{key};
    std::size_t start = 0;
    // Splits at commas: "a,b" adds "a" (start moves to 2), then "b" (start moves to 4, past the
    // length 3, and the loop ends). An empty list still adds one "" entry, so a game without a key
    // is left out of the offer.
    while (start <= installed.size()) {
        std::size_t comma = installed.find(',', start);
        if (comma == std::string::npos) comma = installed.size();
        skip.push_back(installed.substr(start, comma - start));
        start = comma + 1;
    }
    json out = json::array();
    for (const auto& g : cat.value("games", json::array())) {
        if (std::find(skip.begin(), skip.end(), g.value("key", "")) == skip.end()) out.push_back(g);
    }
    // The sort is stable, so games of equal priority keep their catalogue order and the answers
    // stay repeatable. A missing priority counts as 0.
    std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        return a.value("priority", 0) > b.value("priority", 0);
    });
    return out;
}

// Each entry carries every field, with 0 or "" where the catalogue has none. The icon is a full
// address here, while campaign() passes on the catalogue's value unchanged.
json moreApps(ServerState& state, const json& games) {
    json list = json::array();
    for (const auto& g : games) {
        list.push_back({{"campaign_id", g.value("campaign_id", 0)},
                        {"id_game", g.value("id_game", 0)},
                        {"title", g.value("title", "")},
                        {"icon_url", imageBase(state) + g.value("icon", "")},
                        {"icon_last_update", g.value("icon_last_update", "")},
                        {"market_url", g.value("market_url", "")},
                        {"priority", g.value("priority", 0)},
                        {"featured", g.value("featured", 0)}});
    }
    return {{"total", list.size()}, {"games", list}};
}

// A banner campaign of three games, starting at `first` of the offered games (campaigns rotate).
json campaign(const json& games, std::size_t first) {
    json list = json::array();
    // Bounding i by the number of games keeps a short list from repeating a game, and keeps the
    // modulo from running on an empty one. With 5 games and first = 3, the picks are 3, 4 and 0;
    // with 2 games the total is 2.
    for (std::size_t i = 0; i < games.size() && list.size() < 3; ++i) {
        const json& g = games[(first + i) % games.size()];
        list.push_back({{"game_id", g.value("id_game", 0)},
                        {"campaign_id", g.value("campaign_id", 0)},
                        {"icon", g.value("icon", "")},
                        {"market_url", g.value("market_url", "")},
                        {"name", g.value("title", "")}});
    }
    return {{"total", list.size()}, {"games", list}};
}

// The patch goes in last and so overrides computed values. By the rules of a JSON merge patch,
// nested objects are merged, arrays are replaced whole and a null removes the member.
void answerJson(ServerState& state, const std::string& route, json answer, httplib::Response& res) {
    if (auto patch = state.patchFor(route)) answer.merge_patch(*patch);
    res.set_content(answer.dump(), "application/json");
}

void answerRoute(ServerState& state, const std::string& route, const Pairs& pairs, httplib::Response& res) {
    const std::string name = "index.php:" + route;
    // Reports are acknowledged before the catalogue is read, so they succeed even with an unknown
    // key or an unreadable catalogue.
    if (route.rfind("sendData/", 0) == 0) {
        answerJson(state, name, {{"success", true}}, res);
        return;
    }
    json cat = catalogue(state);
    if (cat.is_null()) {
        res.status = 500;
        res.set_content("no catalogue", "text/plain");
        return;
    }
    const std::string key = valueOf(pairs, "key");
    const json keys = cat.value("keys", json::object());
    // An unknown key is an ordinary JSON answer with success false, not an HTTP error. The check
    // also guards keys[key] below: indexing a const JSON object with an absent key is undefined.
    if (!keys.contains(key)) {
        answerJson(state, name, {{"success", false}, {"error", "unknown game key"}}, res);
        return;
    }
    std::string installed = valueOf(pairs, "installed_games");
    // The text "null" stands for an empty list here; otherwise it would be taken as the key of an
    // installed game.
    if (installed == "null") installed.clear();
    json games = offered(cat, key, installed);
    if (route == "campaign/viewMoreapps") {
        answerJson(state, name, moreApps(state, games), res);
        return;
    }
    if (route == "campaign/view") {
        // The number of recorded requests for this route drives the rotation. With 7 games, a
        // count of 1 starts at 3, 2 starts at 6 (picks 6, 0, 1) and 3 starts at 2. With exactly 3
        // games the start is always 0. Clearing the records changes the count and so the next
        // start.
        std::size_t n = state.requests(&name).size();
        answerJson(state, name, campaign(games, games.empty() ? 0 : (n * 3) % games.size()), res);
        return;
    }
    const json banner = cat.value("banner", json::object());
    // Only getAuth/index gets this far. Its banners always start at the first offered game,
    // without the rotation of campaign/view, and moreapps holds the whole offered list.
    json answer = {{"success", true},
                   {"master_id", keys[key].value("master_id", 0)},
                   {"image_h", banner.value("image_h", "")},
                   {"image_v", banner.value("image_v", "")},
                   {"banner_version", banner.value("banner_version", 2)},
                   {"banner_align", banner.value("banner_align", 0)},
                   {"banners", campaign(games, 0)},
                   {"moreapps", moreApps(state, games)}};
    answerJson(state, name, answer, res);
}

// The route comes from the query for a POST too, never from the body. A known route asked with the
// wrong method is treated like an unknown one: recorded under the empty route name and answered
// 404.
void promotion(ServerState& state, const httplib::Request& req, httplib::Response& res, bool post) {
    std::size_t q = req.target.find('?');
    Pairs pairs = ServerState::splitPairs(q == std::string::npos ? "" : req.target.substr(q + 1), false);
    const std::string route = valueOf(pairs, "r");
    bool known = std::find(std::begin(kRoutes), std::end(kRoutes), route) != std::end(kRoutes);
    // Only the banner click is a POST; every other route is a GET.
    if (!known || post != (route == "sendData/click")) {
        state.record("", req);
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    state.serve("index.php:" + route, req, res,
                [&](httplib::Response& r) { answerRoute(state, route, pairs, r); });
}

}  // namespace

// Both methods are registered on the same path because only promotion() knows which one a route
// accepts.
void addPromoRoutes(httplib::Server& server, ServerState& state) {
    server.Get(R"(/index\.php)", [&state](const httplib::Request& req, httplib::Response& res) {
        promotion(state, req, res, false);
    });
    server.Post(R"(/index\.php)", [&state](const httplib::Request& req, httplib::Response& res) {
        promotion(state, req, res, true);
    });
    // The group admits no slash, so a name stays within the images folder's own level, and a path
    // that does not match falls to the server's general 404.
    server.Get(R"(/images/uploads/([A-Za-z0-9][A-Za-z0-9._-]{0,127}))",
               [&state](const httplib::Request& req, httplib::Response& res) {
                   const std::string name = req.matches[1];
                   state.serve("images/uploads", req, res, [&](httplib::Response& r) {
                       auto bytes = readFile(state.options.dataDir / "promo" / "images" / name);
                       // The pattern admits inner dots, so "a..png" reaches this handler; it is
                       // answered like a missing picture.
                       if (!bytes || name.find("..") != std::string::npos) {
                           r.status = 404;
                           r.set_content("no such picture", "text/plain");
                           return;
                       }
                       r.set_content(*bytes, "image/png");
                   });
               });
}

}  // namespace refserver
