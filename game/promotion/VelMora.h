#pragma once
// The promotion client's facade: takes the game key at start, starts the client once consent is
// settled, opens the more-games list, and tells the app of promotion clicks and dismissals on
// DISPACHER. This first version stores the key and marks the client started; the requests, the
// list and the banner come with the full client.
#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/events/EventSource.h"

namespace nimbleton {

class VelMora {
public:
    static constexpr const char* MOREAPPS_CLICKED = "moreAppsClicked";
    static constexpr const char* MOREAPPS_DISMISSED = "moreAppsDismissed";
    static constexpr const char* BANNER_CLICKED = "bannerClicked";

    struct InitData {
        std::string key;
        int bannerVersion = 2;
        int bannerAlign = 0;
    };

    // The client's event source; listeners subscribe with a priority.
    static engine::EventSource& DISPACHER();

    // Stores the three values for the start; nothing else (no request, no timer).
    static void init(const std::string& key, int bannerVersion = 2, int bannerAlign = 0);
    // Starts the client the first time (with what init stored); later calls do nothing.
    static void initByEvent(engine::Event* event = nullptr);
    static void initWithData(const std::string& key, int bannerVersion = 2, int bannerAlign = 0);
    // Opens the more-games list over the screen that holds the display object.
    static void showMoreGamesApp(engine::DisplayObject* display);

    static bool inited;
    static bool initCalled;
    static InitData _initData;
    static std::string paramsKey;
    static int bannerVersion;
    static int bannerAlign;
    static bool moreGamesEnable;
    static std::string testEventText;

    static void resetForNewRun();
};

}  // namespace nimbleton
