#include "engine/text/TextPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr uint32_t kTextMagic = 0x32505854;  // "TXP2"
// Larger than any run the layout draws (a line is at most a few thousand pixels wide).
constexpr uint32_t kTextMaxSide = 16384;
constexpr uint32_t kTextMaxKeyBytes = 1 << 16;

// An entry: the header, the key, then the pixels in one of two forms. A run drawn in one colour (as
// the font library draws them) keeps that colour once and each pixel's alpha (a quarter of the bytes);
// any other picture keeps its ARGB rows.
enum TextForm : uint32_t { kTextArgb = 0, kTextOneColour = 1 };

struct TextHead {
    uint32_t magic, w, h, keyBytes, form, rgb;
    uint64_t sum;  // of the key and the pixels' bytes
};

uint64_t textFnv(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Four lanes of eight bytes: a damaged entry is caught without the pixels costing a byte loop.
uint64_t textDataSum(const char* data, size_t n, uint64_t h) {
    uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    size_t i = 0;
    for (uint64_t w[4]; i + 32 <= n; i += 32) {
        std::memcpy(w, data + i, 32);
        for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ w[k]) * 0x100000001b3ull;
    }
    return textFnv(data + i, n - i, textFnv(lane, sizeof lane));
}

size_t textDataBytes(const TextHead& h) { return size_t(h.w) * h.h * (h.form == kTextOneColour ? 1 : 4); }

// Writes an entry under a name of its own, then gives it its name. Not synced to disk: an entry cut
// short by a crash fails its check and is drawn again.
void writeTextEntry(const std::filesystem::path& folder, const std::filesystem::path& p,
                    const std::filesystem::path& tmp, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(bytes.data(), std::streamsize(bytes.size()))) {
            f.close();
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, p, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

// Cuts the folder back to three quarters of its limit once it holds more, the oldest entries first.
void pruneTextFolder(const std::filesystem::path& folder) {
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

TextPicture::TextPicture(SDL_Surface* argb) : argb_(argb) {
    if (argb_) w_ = argb_->w, h_ = argb_->h;
}

TextPicture::TextPicture(int w, int h, uint32_t rgb, std::unique_ptr<uint8_t[]> bytes, size_t alphaAt)
    : w_(w), h_(h), rgb_(rgb), bytes_(std::move(bytes)), alphaAt_(alphaAt) {}

TextPicture::~TextPicture() {
    if (argb_) SDL_FreeSurface(argb_);
}

TextPicture::TextPicture(TextPicture&& o) noexcept
    : w_(std::exchange(o.w_, 0)),
      h_(std::exchange(o.h_, 0)),
      rgb_(o.rgb_),
      bytes_(std::move(o.bytes_)),
      alphaAt_(o.alphaAt_),
      argb_(std::exchange(o.argb_, nullptr)) {}

TextPicture& TextPicture::operator=(TextPicture&& o) noexcept {
    if (this != &o) {
        if (argb_) SDL_FreeSurface(argb_);
        w_ = std::exchange(o.w_, 0), h_ = std::exchange(o.h_, 0), rgb_ = o.rgb_;
        bytes_ = std::move(o.bytes_), alphaAt_ = o.alphaAt_;
        argb_ = std::exchange(o.argb_, nullptr);
    }
    return *this;
}

SDL_Surface* TextPicture::toSurface() const {
    if (!*this) return nullptr;
    if (argb_) return SDL_ConvertSurfaceFormat(argb_, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
        const uint8_t* alpha = alphaRow(y);
        for (int x = 0; x < w_; ++x) row[x] = uint32_t(alpha[x]) << 24 | rgb_;
    }
    return s;
}

SDL_Surface* TextPicture::release() {
    if (!argb_) return nullptr;
    w_ = h_ = 0;
    return std::exchange(argb_, nullptr);
}

TextPictures::TextPictures(std::filesystem::path folder) : folder_(std::move(folder)) {}

TextPictures::~TextPictures() {
    for (auto& w : writes_)
        if (w.valid()) w.wait();
}

std::filesystem::path TextPictures::fileOf(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.txp",
                  static_cast<unsigned long long>(textFnv(key.data(), key.size())));
    return folder_ / name;
}

TextPicture TextPictures::read(const std::string& key) const {
    if (folder_.empty() || key.empty() || key.size() > kTextMaxKeyBytes) return {};
    const std::filesystem::path p = fileOf(key);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // The whole entry in one read: a file of another size than its header says is refused before any
    // pixel is looked at.
    TextHead head{};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && ::read(fd, &head, sizeof head) == ssize_t(sizeof head) &&
              head.magic == kTextMagic && head.w >= 1 && head.h >= 1 && head.w <= kTextMaxSide &&
              head.h <= kTextMaxSide && head.keyBytes >= 1 && head.keyBytes <= kTextMaxKeyBytes &&
              (head.form == kTextArgb || head.form == kTextOneColour);
    const size_t rest = ok ? head.keyBytes + textDataBytes(head) : 0;
    ok = ok && uint64_t(st.st_size) == sizeof head + rest;
    // Read as it is (not cleared first); a one-colour drawing is used straight from these bytes.
    std::unique_ptr<uint8_t[]> bytes(ok ? new (std::nothrow) uint8_t[rest] : nullptr);
    ok = ok && bytes;
    for (size_t got = 0; ok && got < rest;) {
        ssize_t n = ::read(fd, bytes.get() + got, rest - got);
        if (n <= 0) ok = false;
        got += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    ok = ok && textDataSum(reinterpret_cast<const char*>(bytes.get()), rest, 0) == head.sum;
    if (!ok) {
        std::error_code ec;
        log("[text] a drawn text on disk does not check out and is drawn again: " + p.filename().string());
        std::filesystem::remove(p, ec);
        return {};
    }
    // Another drawing whose name's hash is the same: not this one, and still good for its own key.
    if (head.keyBytes != key.size() || std::memcmp(bytes.get(), key.data(), key.size()) != 0) return {};
    if (head.form == kTextOneColour)
        return TextPicture(int(head.w), int(head.h), head.rgb, std::move(bytes), head.keyBytes);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, int(head.w), int(head.h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return {};
    const uint8_t* data = bytes.get() + head.keyBytes;
    for (uint32_t y = 0; y < head.h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, data + size_t(y) * head.w * 4,
                    size_t(head.w) * 4);
    return TextPicture(s);
}

void TextPictures::write(const std::string& key, const SDL_Surface* s) {
    if (folder_.empty() || key.empty() || key.size() > kTextMaxKeyBytes || !s || !s->pixels ||
        s->format->BytesPerPixel != 4 || s->w < 1 || s->h < 1 || uint32_t(s->w) > kTextMaxSide ||
        uint32_t(s->h) > kTextMaxSide || s->w * s->h < kMinPixels)
        return;
    auto rowOf = [s](int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                 size_t(y) * s->pitch);
    };
    TextHead head{kTextMagic,
                  uint32_t(s->w),
                  uint32_t(s->h),
                  uint32_t(key.size()),
                  kTextOneColour,
                  rowOf(0)[0] & 0xFFFFFFu,
                  0};
    for (int y = 0; y < s->h && head.form == kTextOneColour; ++y)
        for (int x = 0; x < s->w; ++x)
            if ((rowOf(y)[x] & 0xFFFFFFu) != head.rgb) {
                head.form = kTextArgb;
                head.rgb = 0;
                break;
            }
    std::string bytes(sizeof(TextHead) + key.size() + textDataBytes(head), '\0');
    std::memcpy(bytes.data() + sizeof(TextHead), key.data(), key.size());
    char* data = bytes.data() + sizeof(TextHead) + key.size();
    for (int y = 0; y < s->h; ++y) {
        if (head.form == kTextArgb) {
            std::memcpy(data + size_t(y) * s->w * 4, rowOf(y), size_t(s->w) * 4);
        } else {
            for (int x = 0; x < s->w; ++x) data[size_t(y) * s->w + x] = char(rowOf(y)[x] >> 24);
        }
    }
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
    // The copy above is all the frame pays; the checksum and the file are made on a thread.
    writes_.push_back(std::async(
        std::launch::async, [folder = folder_, p, tmp, prune, head, bytes = std::move(bytes)]() mutable {
            head.sum = textDataSum(bytes.data() + sizeof(TextHead), bytes.size() - sizeof(TextHead), 0);
            std::memcpy(bytes.data(), &head, sizeof head);
            writeTextEntry(folder, p, tmp, bytes);
            if (prune) pruneTextFolder(folder);
        }));
}

}  // namespace engine
