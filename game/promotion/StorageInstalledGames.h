#pragma once
// The list of the maker's games installed on this device. Every game of the maker adds its own game
// key and writes the list into its own storage and into the shared documents and home folders, which
// the maker's other games read too; the promotion client sends the list with its requests.
//
// On the desktop the app's storage folder is the game's own data folder and the documents and home
// folders are the user's (see engine/store/AppFolders.h), so a second game of the maker on the same
// machine finds the first one's list in the shared two.
#include <optional>
#include <string>
#include <vector>

namespace nimbleton {

class StorageInstalledGames {
public:
    static constexpr const char* DIRECTORY = "velmorainstalledList";
    static constexpr const char* FILE_NAME = "installedGames.str";
    static constexpr int DIR_APP = 0;
    static constexpr int DIR_DOC = 1;
    static constexpr int DIR_USER = 2;

    // Probes the documents folder, loads the list from every place and adds the key, saving only when
    // the key was missing.
    explicit StorageInstalledGames(const std::string& gameKey);

    // The list as its text: the keys joined by ",", "" when empty.
    std::string istalledGames() const;
    const std::vector<std::string>& keys() const { return _istalledGames; }
    bool externalWrite() const { return _externalWrite; }

private:
    void probe();
    void load();
    void addFromText(const std::optional<std::string>& text);
    void save();
    std::optional<std::string> readFile(int place) const;
    void writeFile(int place, const std::string& text) const;

    bool _externalWrite = false;
    std::vector<std::string> _istalledGames;
};

}  // namespace nimbleton
