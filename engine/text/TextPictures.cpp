#include "engine/text/TextPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr uint32_t kMagic = 0x31505854;  // "TXP1"
// Larger than any run the layout draws (a line is at most a few thousand pixels wide).
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kMaxKeyBytes = 1 << 16;

struct Head {
    uint32_t magic, w, h, keyBytes;
    uint64_t sum;  // of the key and the pixels
};

uint64_t fnv(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Four lanes of 32-bit words: a damaged entry is caught without the pixels costing a byte loop.
uint64_t pixelSum(const uint32_t* px, size_t n, uint64_t h) {
    uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ px[i + k]) * 0x100000001b3ull;
    for (; i < n; ++i) lane[0] = (lane[0] ^ px[i]) * 0x100000001b3ull;
    return fnv(lane, sizeof lane);
}

// Cuts the folder back to three quarters of its limit once it holds more, the oldest entries first.
void pruneFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    uintmax_t total = 0;
    for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        total += e.file_size(ec);
        files.push_back({e.last_write_time(ec), e.path()});
    }
    if (total <= TextPictures::kLimitBytes) return;
    std::sort(files.begin(), files.end());
    for (auto& [t, f] : files) {
        if (total <= TextPictures::kLimitBytes * 3 / 4) break;
        uintmax_t size = std::filesystem::file_size(f, ec);
        if (std::filesystem::remove(f, ec)) total -= size;
    }
}

}  // namespace

TextPictures::TextPictures(std::filesystem::path folder) : folder_(std::move(folder)) {}

TextPictures::~TextPictures() {
    for (auto& w : writes_)
        if (w.valid()) w.wait();
}

std::filesystem::path TextPictures::fileOf(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.txp",
                  static_cast<unsigned long long>(fnv(key.data(), key.size())));
    return folder_ / name;
}

SDL_Surface* TextPictures::read(const std::string& key) const {
    if (folder_.empty() || key.empty() || key.size() > kMaxKeyBytes) return nullptr;
    const std::filesystem::path p = fileOf(key);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Header, key and pixels, in that order and nothing more: a file of another size is refused before
    // any pixel is read.
    Head head{};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && ::read(fd, &head, sizeof head) == ssize_t(sizeof head) &&
              head.magic == kMagic && head.w >= 1 && head.h >= 1 && head.w <= kMaxSide &&
              head.h <= kMaxSide && head.keyBytes >= 1 && head.keyBytes <= kMaxKeyBytes;
    const size_t pixelBytes = ok ? size_t(head.w) * head.h * 4 : 0;
    ok = ok && uint64_t(st.st_size) == sizeof head + head.keyBytes + pixelBytes;
    std::string stored(ok ? head.keyBytes : 0, '\0');
    ok = ok && ::read(fd, stored.data(), stored.size()) == ssize_t(stored.size());
    // Another drawing whose name's hash is the same: not this one, and still good for its own key.
    const bool other = ok && stored != key;
    SDL_Surface* s = ok && !other ? SDL_CreateRGBSurfaceWithFormat(0, int(head.w), int(head.h), 32,
                                                                   SDL_PIXELFORMAT_ARGB8888)
                                  : nullptr;
    ok = ok && (other || (s && s->pitch == int(head.w) * 4));
    for (size_t got = 0; s && ok && got < pixelBytes;) {
        ssize_t n = ::read(fd, static_cast<char*>(s->pixels) + got, pixelBytes - got);
        if (n <= 0) ok = false;
        got += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    if (s && ok)
        ok = pixelSum(static_cast<const uint32_t*>(s->pixels), pixelBytes / 4, fnv(key.data(), key.size())) ==
             head.sum;
    if (s && ok) return s;
    if (s) SDL_FreeSurface(s);
    if (!ok) {
        std::error_code ec;
        log("[text] a drawn text on disk does not check out and is drawn again: " + p.filename().string());
        std::filesystem::remove(p, ec);
    }
    return nullptr;
}

void TextPictures::write(const std::string& key, const SDL_Surface* s) {
    if (folder_.empty() || key.empty() || key.size() > kMaxKeyBytes || !s || !s->pixels ||
        s->format->BytesPerPixel != 4 || s->w < 1 || s->h < 1 || uint32_t(s->w) > kMaxSide ||
        uint32_t(s->h) > kMaxSide || s->w * s->h < kMinPixels)
        return;
    const size_t rowBytes = size_t(s->w) * 4, pixelBytes = rowBytes * s->h;
    std::string bytes(sizeof(Head) + key.size() + pixelBytes, '\0');
    char* px = bytes.data() + sizeof(Head) + key.size();
    for (int y = 0; y < s->h; ++y)
        std::memcpy(px + y * rowBytes, static_cast<const char*>(s->pixels) + size_t(y) * s->pitch, rowBytes);
    std::memcpy(bytes.data() + sizeof(Head), key.data(), key.size());
    Head head{kMagic, uint32_t(s->w), uint32_t(s->h), uint32_t(key.size()), fnv(key.data(), key.size())};
    // A name of its own for each write in progress, so two writes never share a file.
    std::filesystem::path p = fileOf(key), tmp = p;
    tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(++written_) + ".part";
    const bool prune = !pruned_;
    pruned_ = true;
    // Done writes are let go of; the rest are waited for at the end.
    writes_.erase(std::remove_if(writes_.begin(), writes_.end(),
                                 [](std::future<void>& w) {
                                     return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                 }),
                  writes_.end());
    // The copy above is all the frame pays; the checksum and the file are made on the thread.
    writes_.push_back(std::async(std::launch::async,
                                 [folder = folder_, p, tmp, prune, head, bytes = std::move(bytes)]() mutable {
                                     const size_t at = sizeof(Head) + head.keyBytes;
                                     head.sum = pixelSum(reinterpret_cast<const uint32_t*>(bytes.data() + at),
                                                         (bytes.size() - at) / 4, head.sum);
                                     std::memcpy(bytes.data(), &head, sizeof head);
                                     std::error_code ec;
                                     std::filesystem::create_directories(folder, ec);
                                     {
                                         // Not synced to disk: an entry cut short by a crash fails its check
                                         // and is drawn again.
                                         std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
                                         if (!f || !f.write(bytes.data(), std::streamsize(bytes.size()))) {
                                             f.close();
                                             std::filesystem::remove(tmp, ec);
                                             return;
                                         }
                                     }
                                     std::filesystem::rename(tmp, p, ec);
                                     if (ec) std::filesystem::remove(tmp, ec);
                                     if (prune) pruneFolder(folder);
                                 }));
}

}  // namespace engine
