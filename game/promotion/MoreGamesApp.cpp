/*
 * Merges the cached game list with the server's and supplies each record with an icon from disk or
 * from the network. Records live in _dicList by key, _viewList holds their display order, and
 * _iconLoaderNeedArr holds those waiting for a download. The tick drives both icon paths: disk
 * bytes wait in pendingDecodes_, running requests in downloads_, and bytes that fail to decode
 * send the record back to the queue. The two load maps are keyed by record address, so a record's
 * entries must go before the record is replaced.
 */
#include "game/promotion/MoreGamesApp.h"


#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"
#include "engine/net/HttpClient.h"
#include "engine/store/AppFolders.h"
#include "engine/store/LengthPrefixedFile.h"
#include "engine/time/Clock.h"
#include "game/promotion/VelMora.h"
#include "game/promotion/utils/Probe.h"

namespace nimbleton {

namespace {
using engine::AppFolders;

bool isPng(const std::string& b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// Reads four bytes, highest first: 00 00 01 00 gives 256. There is no bounds check, so the caller
// must have at + 4 bytes. The unsigned casts keep a byte above 0x7F from spreading its sign into
// the higher bits.
std::uint32_t be32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// A picture from bytes; none for bytes that are no picture, or one too big for an icon. A PNG's size is
// read from its header first, so a hostile file never makes the decoder allocate a huge picture.
engine::RasterPtr decodePicture(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > MoreGamesApp::MAX_ICON_BYTES) return nullptr;
    if (isPng(bytes)) {
        // A PNG has 8 signature bytes, 8 bytes of chunk length and type, then width and height of
        // 4 bytes each, so both sizes need 24 bytes.
        if (bytes.size() < 24) return nullptr;
        std::uint32_t w = be32(bytes, 16), h = be32(bytes, 20);
        if (w == 0 || h == 0 || w > unsigned(MoreGamesApp::MAX_ICON_SIDE) ||
            h > unsigned(MoreGamesApp::MAX_ICON_SIDE))
            return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = engine::image::load(rw, true);
    if (!s) return nullptr;
    // Other formats show their size only once decoded, so the side limit is applied to the surface
    // too.
    if (s->w > MoreGamesApp::MAX_ICON_SIDE || s->h > MoreGamesApp::MAX_ICON_SIDE) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return engine::Raster::adopt(s);
}

// Empty pieces are kept: "a,,b" gives three pieces and "" gives one empty piece. The callers' own
// checks drop them.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// The limit of 10 digits comes before the conversion, so std::stoll can't overflow and throw.
// 2147483647 passes, 2147483648 does not.
bool isDecimal(const std::string& s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoll(s) <= INT_MAX;
}
}  // namespace

MoreGamesApp::MoreGamesApp(std::string gameKey, ClickAction onClick)
    : _key(std::move(gameKey)), onClick_(std::move(onClick)) {
    // The probe must come first, because its result picks the folder that readCache reads from.
    probe();
    readCache();
    // The callback holds only a weak token. alive_ is the last member declared and so the first
    // destroyed, which turns a late tick into a no-op.
    std::weak_ptr<char> alive = alive_;
    tick_ = engine::run().clock().tick([this, alive] {
        if (alive.lock()) iconTick();
    });
}

MoreGamesApp::~MoreGamesApp() = default;

void MoreGamesApp::probe() {
    auto probeFile = AppFolders::file(AppFolders::Folder::Documents, std::string(DIRECTORY) + "/support.tss");
    _externalWrite = probeWritable(probeFile);
}

std::filesystem::path MoreGamesApp::folder() const {
    return (_externalWrite ? AppFolders::documents() : AppFolders::storage()) / DIRECTORY;
}

std::optional<std::filesystem::path> MoreGamesApp::file(const std::string& relative) const {
    return AppFolders::safeJoin(folder(), relative);
}

std::string MoreGamesApp::gameDir(const GameInfo& g) const {
    return std::to_string(g.campaign_id) + "/" + std::to_string(g.id_game) + "/";
}

void MoreGamesApp::readCache() {
    auto listFile = file("list_" + _key + ".jsn");
    std::optional<std::string> list;
    if (listFile && AppFolders::isFile(*listFile)) list = engine::LengthPrefixedFile::read(*listFile);
    if (!list || list->empty()) return;
    for (const std::string& key : split(*list, ',')) {
        auto parts = split(key, '_');
        // Keys name folders: only two decimal numbers are taken.
        if (parts.size() != 2 || !isDecimal(parts[0]) || !isDecimal(parts[1])) continue;
        // A key repeated in the list file would otherwise get a second row in the view.
        if (_dicList.count(key)) continue;
        auto info = file(parts[0] + "/" + parts[1] + "/info.jsn");
        if (!info || !AppFolders::isFile(*info)) continue;
        auto text = engine::LengthPrefixedFile::read(*info);
        if (!text || text->empty()) continue;
        // With exceptions off, malformed text gives a discarded value, which the object test below
        // rejects.
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        if (!j.is_object()) continue;
        auto g = std::make_shared<GameInfo>(GameInfo::fromJson(j));
        // The info file must describe the game its folder is named for. This also drops keys with
        // leading zeros: "007_5" passes the digit test, but the record's key is "7_5".
        if (g->key() != key) continue;
        _dicList[key] = g;
        _viewList.push_back(key);
        if (g->icon_loaded) {
            iconFromDisk(g);
        } else {
            queue(g);
        }
    }
    VelMora::moreGamesEnable = !_viewList.empty();
}

void MoreGamesApp::newGamesListFromServer(const nlohmann::json& list) {
    if (!list.is_object()) return;
    auto games = list.find("games");
    auto totalIt = list.find("total");
    if (games == list.end() || !games->is_array() || totalIt == list.end() || !totalIt->is_number()) return;
    // The smaller count wins, so a total of 5 with 3 games reads 3 entries and never indexes past
    // the array.
    long long total = std::min<long long>(totalIt->get<long long>(), (long long)games->size());
    bool changed = false;
    std::vector<std::string> answerKeys;
    for (long long i = 0; i < total; ++i) {
        auto g = std::make_shared<GameInfo>(GameInfo::fromJson((*games)[std::size_t(i)]));
        const std::string key = g->key();
        // Within one answer the first entry for a key wins.
        if (std::find(answerKeys.begin(), answerKeys.end(), key) != answerKeys.end()) continue;
        answerKeys.push_back(key);
        auto it = _dicList.find(key);
        if (it == _dicList.end()) {
            changed = true;
            _dicList[key] = g;
            // Taken as loaded until iconFromDisk finds no usable file; it then clears the flag and
            // queues a download.
            g->icon_loaded = true;
            iconFromDisk(g);
        } else if (isNewVersion(g->icon_last_update, it->second->icon_last_update) ||
                   g->featured != it->second->featured) {
            changed = true;
            // A changed game needs its new icon, whatever the answer says of it.
            g->icon_loaded = false;
            // The old record leaves the queue and both load maps before it is replaced. Otherwise
            // its icon work would go on, and its address could remain as a stale key.
            std::erase(_iconLoaderNeedArr, it->second);
            pendingDecodes_.erase(it->second.get());
            downloads_.erase(it->second.get());
            it->second = g;
            queue(g);
        }
    }
    // A known game missing from the answer only causes the list file to be rewritten; its record
    // and its row stay for this run.
    for (const auto& [key, g] : _dicList) {
        if (std::find(answerKeys.begin(), answerKeys.end(), key) == answerKeys.end()) changed = true;
    }
    // The file gets the answer's keys alone, in the answer's order, which the next start reads
    // back. The present view keeps its order and gets new keys at its end.
    if (changed) writeListFile(answerKeys);
    for (const auto& key : answerKeys) {
        if (std::find(_viewList.begin(), _viewList.end(), key) == _viewList.end()) _viewList.push_back(key);
    }
    redraw();
}

void MoreGamesApp::writeListFile(const std::vector<std::string>& keys) {
    std::string text;
    for (const auto& k : keys) text += (text.empty() ? "" : ",") + k;
    if (auto f = file("list_" + _key + ".jsn")) engine::LengthPrefixedFile::write(*f, text);
}

std::shared_ptr<GameInfo> MoreGamesApp::getGameInfo(int index) const {
    if (index < 0 || std::size_t(index) >= _viewList.size()) return nullptr;
    auto it = _dicList.find(_viewList[std::size_t(index)]);
    return it == _dicList.end() ? nullptr : it->second;
}

void MoreGamesApp::show(engine::DisplayObject* display) {
    if (view_) {
        view_->show(display);
    } else {
        visible_ = true;
    }
}

bool MoreGamesApp::visible() const { return view_ ? view_->visible() : visible_; }

// The visibility is read before anything changes, and the event goes out before the list is marked
// hidden.
bool MoreGamesApp::hide() {
    bool was = visible();
    if (was) VelMora::DISPACHER().dispatchEvent(VelMora::MOREAPPS_DISMISSED);
    if (view_) {
        view_->setVisible(false);
    } else {
        visible_ = false;
    }
    return was;
}

void MoreGamesApp::click(const GameInfo& game) {
    if (onClick_) onClick_(game);
}

void MoreGamesApp::setView(std::unique_ptr<MoreGamesView> view) {
    view_ = std::move(view);
    redraw();
}

void MoreGamesApp::redraw() {
    if (view_) view_->redraw(_viewList);
}

void MoreGamesApp::queue(const std::shared_ptr<GameInfo>& g) {
    if (g->icon_loaded) return;
    if (std::find(_iconLoaderNeedArr.begin(), _iconLoaderNeedArr.end(), g) != _iconLoaderNeedArr.end())
        return;
    _iconLoaderNeedArr.push_back(g);
    // The size already counts this record, so the first one queued waits (1 + 1) * 30 * 0.5 = 30
    // ticks and the second 45, which staggers the downloads.
    g->icon_load_timer = int((1 + _iconLoaderNeedArr.size()) * ICON_LOADER_DELAY * 0.5);
}

void MoreGamesApp::iconFromDisk(const std::shared_ptr<GameInfo>& g) {
    auto icon = file(gameDir(*g) + "ico.ibm");
    std::optional<std::string> bytes;
    if (icon && AppFolders::isFile(*icon)) bytes = AppFolders::readText(*icon);
    if (!bytes || bytes->empty()) {
        // The flag must be cleared first, since queue ignores a record marked as loaded.
        g->icon_loaded = false;
        queue(g);
        return;
    }
    // Decoded on the next tick, like any picture load.
    downloads_.erase(g.get());
    pendingDecodes_[g.get()] = {g, std::move(*bytes)};
}

void MoreGamesApp::iconTick() {
    if (!pendingDecodes_.empty()) {
        auto decodes = std::move(pendingDecodes_);
        // A moved-from map is valid but its content is unspecified, so clearing it makes sure no
        // load is decoded twice.
        pendingDecodes_.clear();
        bool any = false;
        for (auto& [ptr, load] : decodes) {
            auto g = load.first.lock();
            const std::string& bytes = load.second;
            if (!g) continue;
            if (auto pic = decodePicture(bytes)) {
                g->icon_bmp = pic;
                any = true;
            } else {
                g->icon_loaded = false;
                queue(g);
            }
        }
        if (any) redraw();
    }
    // Runs backwards so that erasing an entry doesn't shift those still to be visited.
    for (std::size_t i = _iconLoaderNeedArr.size(); i-- > 0;) {
        auto g = _iconLoaderNeedArr[i];
        if (g->icon_loaded) {
            _iconLoaderNeedArr.erase(_iconLoaderNeedArr.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (--g->icon_load_timer <= 0) {
            // Each try lengthens the wait before the next: 30 ticks after the first, 60 after the
            // second, 90 after the third. The record stays queued while it loads, so a request
            // still running when the timer ends is restarted.
            g->icon_load_try += 1;
            g->icon_load_timer = g->icon_load_try * ICON_LOADER_DELAY;
            download(g);
        }
    }
}

void MoreGamesApp::download(const std::shared_ptr<GameInfo>& g) {
    // The callbacks hold the record weakly, so an answer for a record that was replaced and
    // released is dropped.
    std::weak_ptr<GameInfo> weak = g;
    // A running load for the record is restarted: dropping its handle cancels it.
    downloads_.erase(g.get());
    auto request = engine::run().http().get(
        g->icon_url,
        [this, weak](const engine::HttpResponse& r) {
            if (auto rec = weak.lock()) downloaded(rec, r.body);
        },
        [this, weak](const engine::HttpFailure&) {
            // Stays queued: the tick starts it again after a longer wait.
            if (auto rec = weak.lock()) downloads_.erase(rec.get());
        },
        engine::HttpRequestOptions().ownedBy(alive_).withMaxBytes(MAX_ICON_BYTES));
    downloads_[g.get()] = engine::HttpRequest::hold(request);
}

void MoreGamesApp::downloaded(const std::shared_ptr<GameInfo>& g, const std::string& bytes) {
    // The handle goes after this notice; releasing it now would cancel a request that has ended.
    if (auto it = downloads_.find(g.get()); it != downloads_.end()) {
        it->second.release();
        downloads_.erase(it);
    }
    // Removed before the bytes are checked, because queue skips records already listed and would
    // not set a fresh timer. icon_load_try is kept, so repeated failures still wait longer.
    std::erase(_iconLoaderNeedArr, g);
    if (g->icon_loaded) return;
    auto pic = decodePicture(bytes);
    if (!pic) {
        // Not a picture: like a failed download, it is tried again later.
        queue(g);
        return;
    }
    g->icon_loaded = true;
    // Should the icon not reach the disk below, a later start that finds this info file but no
    // icon queues the download again.
    if (auto info = file(gameDir(*g) + "info.jsn"))
        engine::LengthPrefixedFile::write(*info, g->toJson().dump());
    g->icon_bmp = pic;
    redraw();
    auto icon = file(gameDir(*g) + "ico.ibm");
    if (!icon) return;
    // PNG bytes are stored as received and other formats are re-encoded, so the icon file is
    // written as PNG either way.
    if (isPng(bytes)) {
        AppFolders::writeText(*icon, bytes);
    } else {
        std::filesystem::create_directories(icon->parent_path());
        engine::image::savePng(pic->surface(), icon->c_str());
    }
}

}  // namespace nimbleton
