#pragma once
// The list of the maker's other games: kept on disk with each game's icon so the next run can show it
// at once, merged with every list the promotion server sends, icons fetched in the background with
// growing delays. The screen that shows the list plugs in as a MoreGamesView; until one is plugged in
// the list only keeps its visibility, so the client's gates and events work the same.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObject.h"
#include "game/promotion/GameInfo.h"

namespace nimbleton {

// What the list needs of the screen that shows it.
class MoreGamesView {
public:
    virtual ~MoreGamesView() = default;
    virtual void redraw(const std::vector<std::string>& viewList) = 0;
    virtual void show(engine::DisplayObject* screen) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool on) = 0;
};

class MoreGamesApp {
public:
    using ClickAction = std::function<void(const GameInfo&)>;

    static constexpr const char* DIRECTORY = "velmoramoreApps";
    static constexpr int ICON_LOADER_DELAY = 30;
    static constexpr std::size_t MAX_ICON_BYTES = 1u << 20;
    static constexpr int MAX_ICON_SIDE = 1024;

    // Probes the documents folder, reads the disk cache and starts the icon tick.
    MoreGamesApp(std::string gameKey, ClickAction onClick);
    ~MoreGamesApp();
    MoreGamesApp(const MoreGamesApp&) = delete;
    MoreGamesApp& operator=(const MoreGamesApp&) = delete;

    // Merges a list (members total and games) into the cache and the view.
    void newGamesListFromServer(const nlohmann::json& list);
    // The record of the view list's entry at index, or nullptr.
    std::shared_ptr<GameInfo> getGameInfo(int index) const;
    // Shows the list on the screen that holds the display object.
    void show(engine::DisplayObject* display);
    // Closes the list ("moreAppsDismissed" when it was visible); answers whether it was visible.
    bool hide();
    bool visible() const;
    // A row was tapped: the click action gets its record.
    void click(const GameInfo& game);

    void setView(std::unique_ptr<MoreGamesView> view);
    const std::vector<std::string>& viewList() const { return _viewList; }
    std::size_t queuedIcons() const { return _iconLoaderNeedArr.size(); }
    bool externalWrite() const { return _externalWrite; }
    // The cache's folder (documents when it can be written, else the app's storage).
    std::filesystem::path folder() const;

    // One frame of the icon work: due disk decodes and downloads.
    void iconTick();

private:
    void probe();
    void readCache();
    std::optional<std::filesystem::path> file(const std::string& relative) const;
    std::string gameDir(const GameInfo& g) const;
    void queue(const std::shared_ptr<GameInfo>& g);
    void iconFromDisk(const std::shared_ptr<GameInfo>& g);
    void download(const std::shared_ptr<GameInfo>& g);
    void downloaded(const std::shared_ptr<GameInfo>& g, const std::string& bytes);
    void writeListFile(const std::vector<std::string>& keys);
    void redraw();

    std::string _key;
    ClickAction onClick_;
    std::map<std::string, std::shared_ptr<GameInfo>> _dicList;
    std::vector<std::string> _viewList;
    std::vector<std::shared_ptr<GameInfo>> _iconLoaderNeedArr;
    // Loads in progress, at most one per record: disk decodes wait here for the next tick.
    std::map<GameInfo*, std::pair<std::weak_ptr<GameInfo>, std::string>> pendingDecodes_;
    std::map<GameInfo*, engine::Subscription> downloads_;
    bool _externalWrite = false;
    bool visible_ = false;
    std::unique_ptr<MoreGamesView> view_;
    engine::Subscription tick_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace nimbleton
