#pragma once
// The promotion client's facade: authenticates the game with the maker's promotion server by its game
// key, tells it which device it runs on and which of the maker's games are installed, receives the
// banner campaign and the more-games list, and reports impressions and clicks. The rest of the app
// hears of promotion clicks and dismissals on DISPACHER.
//
// All of it is class-wide and belongs to the current run. The client starts only after the consent
// gate has settled (initByEvent from the preloader), since the device id it sends depends on consent.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "engine/core/RunValue.h"
#include "engine/display/DisplayObject.h"
#include "engine/events/EventSource.h"
#include "game/promotion/GameInfo.h"

namespace nimbleton {

class MoreGamesApp;
class Frame1;
class StorageInstalledGames;
namespace extension {
class PackageManagerEvent;
}

class VelMora {
public:
    static constexpr const char* MOREAPPS_CLICKED = "moreAppsClicked";
    static constexpr const char* MOREAPPS_DISMISSED = "moreAppsDismissed";
    static constexpr const char* BANNER_CLICKED = "bannerClicked";
    static constexpr const char* EXTERNAL_LOG = "externalLog";
    static constexpr int AUTH_GATE_MS = 6000;
    static constexpr int LIST_GATE_MS = 1500;
    static constexpr const char* ERROR_GAME_KEY = "Cant't load the VelMora API. Put a correct game key.";

    struct InitData {
        std::string key;
        int bannerVersion = 2;
        int bannerAlign = 0;
    };

    // The banner's part of an auth or campaign answer (the banner builds from them).
    struct BannerHooks {
        std::function<void(const nlohmann::json& authAnswer)> buildBackgrounds;
        std::function<void(const nlohmann::json& campaign)> prepareThumbs;
    };

    // The client's event source; listeners subscribe with a priority.
    static engine::EventSource& DISPACHER();

    // Stores the three values for the start; nothing else (no request, no timer).
    static void init(const std::string& key, int bannerVersion = 2, int bannerAlign = 0);
    // Starts the client the first time (with what init stored); later calls do nothing.
    static void initByEvent(engine::Event* event = nullptr);
    // The start itself; a second call replaces only the key, banner version and alignment.
    static void initWithData(const std::string& key, int bannerVersion = 2, int bannerAlign = 0);
    // Opens the more-games list over the screen that holds the display object.
    static void showMoreGamesApp(engine::DisplayObject* display);

    // The promotion banner (built in game/promotion/construct/McVelmoraBanner.cpp): shows it in the
    // holder from the campaign already received, then asks for the next; hide removes it and closes
    // the more-games list (always false); a thumb's picture has arrived.
    static void show(const std::string& type, double x, double y, double width, double height,
                     engine::DisplayObject* holder, double container_x, double container_y,
                     double container_width, double container_height, double thumb_size = 0);
    static bool hide();
    static void iconLoadedUpdBanner(Frame1* thumb);

    // Auth through its gate (at most one request every 6 s).
    static void getAuthHnd();
    // The list request through its gate.
    static void loadListForMoreGamesApp();
    // The campaign request for the next banner showing (only once the client has started).
    static void getCampaign();
    // Network change: authenticates again.
    static void hndNewWork();

    // Reports.
    static void moreAppSendClick(const GameInfo& game);
    static void sendMoreAppsImpressions();
    static void sendBannerImpressionsV1();
    // Returns the report's address (for the banner's debug line).
    static std::string sendBannerImpressionV2(int campaignId, int gameId);
    static void sendBannerClick(const std::string& gameId, const std::optional<std::string>& udid,
                                int campaignId, int masterId);
    static void packageRemoveHandler(const extension::PackageManagerEvent& event);

    // "[VELMORA] " + text to the debug console, the text kept in testEventText and "externalLog" sent.
    static void debugLog(const std::string& text);
    // Takes a text and discards it.
    static void log(const std::string& text) {}

    // Values as the requests write them.
    static std::string installedGamesText();
    static std::string deviceIdText(const std::optional<std::string>& id);

    static MoreGamesApp* moreGamesApp();
    static StorageInstalledGames* storageInstalledGames();
    static BannerHooks& bannerHooks();
    // Whether the device bridge was made at start.
    static bool bridgeAvailable();

    static engine::RunValue<bool> inited;
    static engine::RunValue<bool> initCalled;
    static engine::RunValue<InitData> _initData;
    static engine::RunValue<nlohmann::json> params;
    static engine::RunValue<int> getAuthLoaded;
    static engine::RunValue<int> moreGameListloaded;
    static engine::RunValue<std::optional<std::string>> udid;
    static engine::RunValue<bool> start;
    static engine::RunValue<int> master_id;
    static engine::RunValue<nlohmann::json> banner_id;
    static engine::RunValue<int> bannerVersion;
    static engine::RunValue<int> bannerAlign;
    static engine::RunValue<nlohmann::json> dataNextLoaded;
    static engine::RunValue<nlohmann::json> dataLoaded;
    static engine::RunValue<bool> moreGamesEnable;
    static engine::RunValue<std::string> moreGamesAppList;
    static engine::RunValue<std::string> testEventText;
    static engine::RunValue<bool> appDeactivatedNow;

private:
    static void getAuth();
    static void getAuthAnswer(const std::string& text);
    static void canSendRequstAgainGetAuth();
    static void canSendRequstAgain();
    static void getMoreApps();
    static void getMoreAppsAnswer(const std::string& text);
    static void getCampaignAnswer(const std::string& text);
    static void subscribeAppEvents();
    static void send(const std::string& url, std::function<void(const std::string&)> onAnswer);
};

}  // namespace nimbleton
