/*
 * Turns JSON from the server or the disk cache into game records and back, giving 0 or "" for
 * members that are absent or of an unusable type. One fromJson serves both sources, so the names
 * toJson writes must match the ones it reads. The date comparison decides whether a listed game
 * replaces the known one.
 */
#include "game/promotion/GameInfo.h"

#include <charconv>
#include <climits>
#include <nlohmann/json.hpp>

namespace nimbleton {

int readInt(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) return 0;
    if (it->is_number_integer()) {
        auto v = it->get<long long>();
        // A number outside int gives 0 instead of wrapping: 2147483648 reads as 0.
        return v > INT_MAX || v < INT_MIN ? 0 : int(v);
    }
    if (it->is_number_float()) return 0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        int v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be the number: "12" gives 12, but "12a", " 12" and "" give 0.
        return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
    }
    return 0;
}

std::string readText(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// The cache's list file stores these keys, such as "3_17", and its reader splits them at "_" into
// folder names.
std::string GameInfo::key() const { return std::to_string(campaign_id) + "_" + std::to_string(id_game); }

GameInfo GameInfo::fromJson(const nlohmann::json& j) {
    GameInfo g;
    if (!j.is_object()) return g;
    g.campaign_id = readInt(j, "campaign_id");
    g.id_game = readInt(j, "id_game");
    g.title = readText(j, "title");
    g.icon_url = readText(j, "icon_url");
    g.icon_last_update = readText(j, "icon_last_update");
    g.market_url = readText(j, "market_url");
    g.priority = readInt(j, "priority");
    g.featured = readInt(j, "featured");
    auto it = j.find("icon_loaded");
    g.icon_loaded = it != j.end() && ((it->is_boolean() && it->get<bool>()) ||
                                      (it->is_number_integer() && it->get<long long>() == 1));
    return g;
}

nlohmann::json GameInfo::toJson() const {
    return {{"campaign_id", campaign_id},
            {"id_game", id_game},
            {"title", title},
            {"icon_url", icon_url},
            {"icon_last_update", icon_last_update},
            {"market_url", market_url},
            {"featured", featured},
            {"priority", priority},
            {"icon_loaded", true},
            {"icon_load_try", icon_load_try},
            {"icon_load_timer", icon_load_timer},
            {"icon_bmp", nullptr}};
}

// The first differing position decides: "2024-03-10" against "2024-03-09" compares 1 with 0 and
// answers true. Characters other than digits count as 0, and so do positions past the old date's
// end, so an empty old date loses to a new one with a nonzero digit. Equal dates answer false.
// Both need the same zero-padded layout.
bool isNewVersion(const std::string& newDate, const std::string& oldDate) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    for (std::size_t i = 0; i < newDate.size(); ++i) {
        int n = digit(newDate[i]);
        int o = i < oldDate.size() ? digit(oldDate[i]) : 0;
        if (n != o) return n > o;
    }
    return false;
}

}  // namespace nimbleton
