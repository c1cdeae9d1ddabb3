#pragma once
// One game of the more-games list, as the server lists it and as the disk cache keeps it.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/display/Raster.h"

namespace nimbleton {

struct GameInfo {
    int campaign_id = 0;
    int id_game = 0;
    std::string title;
    std::string icon_url;
    std::string icon_last_update;
    std::string market_url;
    int featured = 0;
    int priority = 0;
    bool icon_loaded = false;
    int icon_load_try = 0;
    int icon_load_timer = 0;
    engine::RasterPtr icon_bmp;

    // campaign_id + "_" + id_game, both in decimal.
    std::string key() const;

    // Takes the members by name (numbers may come as numbers or as decimal texts); icon_loaded is true
    // only for true or 1; the download counters start at 0.
    static GameInfo fromJson(const nlohmann::json& j);
    // The form of the cache's info file: icon_loaded true, icon_bmp null.
    nlohmann::json toJson() const;
};

// Members read leniently: an int from a number or a decimal text (0 otherwise), a text from a text or
// a number ("" otherwise).
int readInt(const nlohmann::json& j, const char* name);
std::string readText(const nlohmann::json& j, const char* name);

// Whether the new date is later than the old one, position by position (see the cache's notes).
bool isNewVersion(const std::string& newDate, const std::string& oldDate);

}  // namespace nimbleton
