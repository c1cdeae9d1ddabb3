/*
 * Gathers installed game keys from the app's own folder, two shared folders and the key-value
 * store into one list without duplicates, and writes the merged list back to all four. The probe
 * has to run before loading, since its result decides whether the shared folders are read or
 * written at all.
 */
#include "game/promotion/StorageInstalledGames.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "game/promotion/utils/Probe.h"

namespace nimbleton {

namespace {
using Folder = engine::AppFolders::Folder;

// Keys are joined without escaping, so a key must not contain a comma: addFromText would split it
// in two.
std::string join(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) {
        if (!out.empty()) out += ',';
        out += k;
    }
    return out;
}
}  // namespace

StorageInstalledGames::StorageInstalledGames(const std::string& gameKey) {
    probe();
    load();
    if (std::find(_istalledGames.begin(), _istalledGames.end(), gameKey) == _istalledGames.end()) {
        _istalledGames.push_back(gameKey);
        save();
    }
}

std::string StorageInstalledGames::istalledGames() const { return join(_istalledGames); }

void StorageInstalledGames::probe() {
    auto file = engine::AppFolders::file(Folder::Documents, std::string(DIRECTORY) + "/support.tss");
    _externalWrite = probeWritable(file);
}

void StorageInstalledGames::load() {
    _istalledGames.clear();
    // The order of the sources sets the order of the list; a later source only appends keys not
    // yet known.
    addFromText(readFile(DIR_APP));
    addFromText(readFile(DIR_DOC));
    addFromText(readFile(DIR_USER));
    nlohmann::json record = engine::run().store().read(DIRECTORY);
    auto it = record.find("list");
    if (it != record.end() && it->is_string()) addFromText(it->get<std::string>());
}

void StorageInstalledGames::addFromText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text->find(',', start);
        pieces.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Pieces are taken from last to first, so "abc,def" read into an empty list gives def, then
    // abc.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        // Drops pieces shorter than three characters, among them the empty ones that stray commas
        // leave.
        if (it->size() < 3) continue;
        if (std::find(_istalledGames.begin(), _istalledGames.end(), *it) != _istalledGames.end()) continue;
        _istalledGames.push_back(*it);
    }
}

void StorageInstalledGames::save() {
    const std::string text = istalledGames();
    writeFile(DIR_APP, text);
    writeFile(DIR_DOC, text);
    writeFile(DIR_USER, text);
    auto& store = engine::run().store();
    // The stored record is read first and only its "list" replaced, so other members of it
    // survive.
    nlohmann::json record = store.read(DIRECTORY);
    record["list"] = text;
    store.write(DIRECTORY, record);
}

std::optional<std::string> StorageInstalledGames::readFile(int place) const {
    // The probe of the documents folder stands for the home folder too: when it fails, only the
    // app's own place is used.
    if (place != DIR_APP && !_externalWrite) return std::nullopt;
    Folder folder = place == DIR_DOC ? Folder::Documents : place == DIR_USER ? Folder::Home : Folder::Storage;
    auto file = engine::AppFolders::file(folder, std::string(DIRECTORY) + "/" + FILE_NAME);
    if (!file) return std::nullopt;
    // An absent file reads as an empty text and a barred place as no text; addFromText ignores
    // both.
    if (!engine::AppFolders::exists(*file)) return std::string();
    return engine::LengthPrefixedFile::read(*file);
}

void StorageInstalledGames::writeFile(int place, const std::string& text) const {
    if (place != DIR_APP && !_externalWrite) return;
    Folder folder = place == DIR_DOC ? Folder::Documents : place == DIR_USER ? Folder::Home : Folder::Storage;
    auto file = engine::AppFolders::file(folder, std::string(DIRECTORY) + "/" + FILE_NAME);
    // A failed write is only logged, so save goes on to the remaining places.
    if (!file || !engine::LengthPrefixedFile::write(*file, text))
        engine::log("[VelMora] ERROR in StorageInstalledGames function saveStringFile");
}

}  // namespace nimbleton
