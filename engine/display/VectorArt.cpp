#include "engine/display/VectorArt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/ImageApi.h"
#include "engine/store/AppFolders.h"
#include "engine/time/Clock.h"

namespace engine {

namespace {
// What vector art keeps for the whole run: the count of rasterizations and whether large pictures
// go to the disk cache.
struct ArtRunState {
    uint64_t rasterizations = 0;
    bool diskCache = false;
    bool earlierFormatSaid = false;  // the log line on entries of an earlier format, once a run
};
ArtRunState& artState() { return run().state<ArtRunState>(); }
uint64_t& counter() { return artState().rasterizations; }
int stepIndex(double scale) {
    scale = std::clamp(scale, 1.0 / 16, 8.0);
    return int(std::ceil(std::log2(scale) * 4 - 1e-9));
}
}  // namespace

uint64_t VectorArt::rasterizations() { return counter(); }

namespace {
// The four numbers of the first viewBox attribute after "<svg" (white space or commas between them).
bool viewBoxOf(const std::string& svg, double box[4]) {
    size_t open = svg.find("<svg");
    if (open == std::string::npos) return false;
    for (size_t at = svg.find("viewBox", open); at != std::string::npos; at = svg.find("viewBox", at + 7)) {
        size_t i = at + 7;
        while (i < svg.size() && std::isspace(static_cast<unsigned char>(svg[i]))) ++i;
        if (i >= svg.size() || svg[i] != '=') continue;
        ++i;
        while (i < svg.size() && std::isspace(static_cast<unsigned char>(svg[i]))) ++i;
        if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) continue;
        size_t end = svg.find(svg[i], i + 1);
        if (end == std::string::npos) return false;
        std::string v = svg.substr(i + 1, end - i - 1);
        for (char& c : v)
            if (c == ',') c = ' ';
        const char* p = v.c_str();
        for (int k = 0; k < 4; ++k) {
            char* next = nullptr;
            box[k] = std::strtod(p, &next);
            if (next == p || !std::isfinite(box[k])) return false;
            p = next;
        }
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        return *p == 0;
    }
    return false;
}
}  // namespace

double VectorArt::scaleStep(double scale) { return std::pow(2.0, stepIndex(scale) / 4.0); }

std::shared_ptr<VectorArt> VectorArt::fromSvg(const std::string& svg, const std::string& origin, bool probe) {
    auto art = std::shared_ptr<VectorArt>(new VectorArt());
    art->svg_ = svg;
    art->origin_ = origin;
    double box[4] = {0, 0, 0, 0};
    if (!viewBoxOf(svg, box)) {
        log("[library] SVG without <svg> and viewBox in " + origin);
        return nullptr;
    }
    art->bounds_ = {box[0], box[1], box[2], box[3]};
    if (art->bounds_.width <= 0 || art->bounds_.height <= 0) {
        log("[library] SVG with an empty viewBox in " + origin);
        return nullptr;
    }
    if (!probe) return art;
    // A tiny rasterization checks that the SVG parses without paying for a full picture.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
    SDL_Surface* tiny = rw ? image::loadSizedSvg(rw, 2, 2) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (tiny) SDL_FreeSurface(tiny);
    if (!tiny) {
        log("[library] SVG does not parse in " + origin);
        return nullptr;
    }
    return art;
}

namespace {
// Rasterized pictures are kept in the app storage folder between runs, so later starts show their
// screens without rasterizing again. An entry is named by the SVG's content and the scale step, holds
// both in its header with the size and a checksum of the pixels, is checked on every read (a damaged
// or foreign entry is removed and the art rasterized again), and the folder is pruned to a size limit,
// oldest entries first (a read leaves the file's time alone: updating it costs more than the read).
constexpr int kCacheMinPixels = 64 * 64;
// "NRC" and the format of the entry. Format 13: large pictures are made in bands of fixed rows, so
// an entry holds what this build makes of its art however the making was spread over frames; the
// entries of format 12 (the picture made whole) are made again once, quietly.
constexpr uint32_t kCacheMagic = 0x4E52430Du;
bool earlierFormat(uint32_t magic) { return (magic >> 8) == (kCacheMagic >> 8) && magic < kCacheMagic; }
constexpr uintmax_t kCacheLimitBytes = 64u << 20;

struct CacheHead {
    uint32_t magic, w, h, step;
    uint64_t content, pixels;
};

uint64_t fnv64(const void* data, size_t n, uint64_t h = 0xCBF29CE484222325ull) {
    auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// A checksum of packed rows of pixels: four independent FNV-style lanes over 64-bit words (two pixels
// each), so the multiplies overlap, folded together with the pixel count. Any changed, lost or
// added byte of an entry changes it (short of a deliberate forgery, which the cache need not resist).
// With `opaque`, whether every pixel has alpha 255 is found in the same pass.
uint64_t pixelSum(const uint32_t* px, uint32_t w, uint32_t rows, bool* opaque = nullptr) {
    const size_t n = size_t(w) * rows;
    const size_t words = n / 2;
    uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                        0x27D4EB2F165667C5ull};
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t all = ~0ull;
    size_t i = 0;
    for (; i + 4 <= words; i += 4)
        for (int k = 0; k < 4; ++k) {
            uint64_t v;
            std::memcpy(&v, px + 2 * (i + size_t(k)), sizeof v);
            lane[k] = (lane[k] ^ v) * kPrime;
            all &= v;
        }
    uint64_t h = n;
    for (int k = 0; k < 4; ++k) h = (h ^ (lane[k] ^ (lane[k] >> 29))) * kPrime;
    uint32_t tail = ~0u;
    for (size_t j = 2 * i; j < n; ++j) {
        h = (h ^ px[j]) * kPrime;
        tail &= px[j];
    }
    if (opaque)
        *opaque =
            (all & 0xFF000000FF000000ull) == 0xFF000000FF000000ull && (tail & 0xFF000000u) == 0xFF000000u;
    return h ^ (h >> 32);
}

// Empty when the app has no data folder this run (refused, or no home): nothing is kept then, and
// nothing goes to a folder relative to wherever the app was started.
std::filesystem::path cacheFolder() {
    std::filesystem::path storage = AppFolders::storage();
    return storage.empty() ? storage : storage / "rastercache";
}

void pruneCache(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    uintmax_t total = 0;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        total += e.file_size(ec);
        files.push_back({e.last_write_time(ec), e.path()});
    }
    if (total <= kCacheLimitBytes) return;
    std::sort(files.begin(), files.end());
    for (auto& [t, p] : files) {
        if (total <= kCacheLimitBytes * 3 / 4) break;
        uintmax_t size = fs::file_size(p, ec);
        if (fs::remove(p, ec)) total -= size;
    }
}
}  // namespace

std::pair<int, int> VectorArt::rasterSize(int step) const {
    // As the SVG loader sizes its picture: one scale for both axes, in float, rounded up, so a
    // picture may come out a pixel wider or taller than asked.
    auto [w, h] = pixelSize(step);
    float bw = float(bounds_.width), bh = float(bounds_.height);
    float sf = std::min(float(w) / bw, float(h) / bh);
    float pw = bw * sf, ph = bh * sf;
    return {std::max(1, int(std::ceil(pw))), std::max(1, int(std::ceil(ph)))};
}

std::filesystem::path VectorArt::cacheFile(int step) const {
    waitWrites();
    auto [w, h] = pixelSize(step);
    if (!artState().diskCache || w * h < kCacheMinPixels) return {};
    const std::filesystem::path folder = cacheFolder();
    if (folder.empty()) return {};
    char name[80];
    std::snprintf(name, sizeof name, "%016llx_s%d_%dx%d.raw", static_cast<unsigned long long>(contentHash()),
                  step, w, h);
    return folder / name;
}

uint64_t VectorArt::contentHash() const {
    if (!contentHash_) contentHash_ = fnv64(svg_.data(), svg_.size()) | 1;
    return contentHash_;
}

namespace {
// An entry's header fits the picture asked for: the SVG loader may make a picture somewhat smaller
// than its bounds predict (never larger than a pixel more), and the entry holds what it made.
bool headFits(const CacheHead& head, int w, int h, int step, uint64_t content) {
    return head.magic == kCacheMagic && head.w >= 1 && head.h >= 1 && int64_t(head.w) <= int64_t(w) + 1 &&
           int64_t(head.h) <= int64_t(h) + 1 && int(head.step) == step && head.content == content;
}

// Reads and checks an entry; null when there is none (`present` false) or it does not check out. The
// header, then the pixels in one read straight into the picture (its rows are packed): an entry is
// exactly the two, so a short or long file is refused before any pixel is read. The picture's size
// is the header's.
SDL_Surface* loadEntry(const std::filesystem::path& p, int w, int h, int step, uint64_t content,
                       CacheHead& head, bool& present, bool& opaque) {
    present = false;
    opaque = false;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    present = true;
    head = CacheHead{};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && ::read(fd, &head, sizeof head) == ssize_t(sizeof head) &&
              headFits(head, w, h, step, content);
    const size_t pixelBytes = ok ? size_t(head.w) * size_t(head.h) * 4 : 0;
    ok = ok && uint64_t(st.st_size) == sizeof head + pixelBytes;
    SDL_Surface* s =
        ok ? SDL_CreateRGBSurfaceWithFormat(0, int(head.w), int(head.h), 32, SDL_PIXELFORMAT_ARGB8888)
           : nullptr;
    if (s && s->pitch != int(head.w) * 4) ok = false;
    for (size_t got = 0; s && ok && got < pixelBytes;) {
        ssize_t n = ::read(fd, static_cast<char*>(s->pixels) + got, pixelBytes - got);
        if (n <= 0) ok = false;
        got += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    if (s && ok)
        ok = pixelSum(static_cast<const uint32_t*>(s->pixels), head.w, head.h, &opaque) == head.pixels;
    if (!ok && s) SDL_FreeSurface(s);
    return ok ? s : nullptr;
}

// The entries the first frame of a start draws are listed in the cache folder, and the next start
// reads them on threads of their own from the beginning (while SDL starts and the library is read),
// so its first frame finds their pixels in memory. The list holds the entries read, made or waited
// for during the run's first frame.
constexpr const char* kStartupList = "startup.list";
constexpr size_t kStartupListMax = 32;

struct EntryName {
    unsigned long long content = 0;
    int step = 0, w = 0, h = 0;
};
// An entry's name as cacheFile() makes it, and nothing else (no folder, no other characters).
bool parseEntryName(const std::string& name, EntryName& e) {
    if (name.size() >= 80 ||
        std::sscanf(name.c_str(), "%16llx_s%d_%dx%d.raw", &e.content, &e.step, &e.w, &e.h) != 4)
        return false;
    char again[80];
    std::snprintf(again, sizeof again, "%016llx_s%d_%dx%d.raw", e.content, e.step, e.w, e.h);
    return name == again && e.w >= 1 && e.h >= 1 && int64_t(e.w) * e.h <= (int64_t(1) << 26);
}

struct ReadAhead {
    SDL_Surface* pixels = nullptr;
    CacheHead head{};
    bool opaque = false;
};

struct StartupArt {
    struct Data {
        std::filesystem::path folder;  // of the entries the first frame used
        std::map<std::string, std::future<ReadAhead>> ahead;
        std::vector<std::string> listed, used;
        bool begun = false;
        // The threads that read the entries ahead stay until the first frames are over, to make the
        // first screen's pictures that are not on disk (threads are started before the libraries
        // are opened: a thread cannot start while one is being opened).
        std::vector<std::thread> readers;
        std::mutex m;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool closing = false;
        bool open() {
            std::lock_guard<std::mutex> lock(m);
            return !readers.empty() && !closing;
        }
        void post(std::function<void()> job) {
            {
                std::lock_guard<std::mutex> lock(m);
                jobs.push_back(std::move(job));
            }
            wake.notify_one();
        }
        // After its own reads: the jobs posted, until the pool closes and none is left.
        void serve() {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(m);
                    wake.wait(lock, [this] { return closing || !jobs.empty(); });
                    if (jobs.empty()) return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
        void drop() {
            for (auto& [name, f] : ahead)
                if (SDL_Surface* s = f.get().pixels) SDL_FreeSurface(s);
            ahead.clear();
            {
                // No more jobs; those posted are done (a picture the frame made itself meanwhile is
                // passed over), then the threads end. The run waits for them at its end.
                std::lock_guard<std::mutex> lock(m);
                closing = true;
            }
            wake.notify_all();
        }
        ~Data() {
            drop();
            for (auto& t : readers) t.join();
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            if (used.size() > kStartupListMax) used.resize(kStartupListMax);
            std::error_code ec;
            // The list is written when it changed, into a cache folder that is still there.
            if (used.empty() || used == listed || folder.empty() ||
                !std::filesystem::is_directory(folder, ec))
                return;
            std::filesystem::path tmp = folder / (std::string(kStartupList) + ".part");
            {
                std::ofstream f(tmp, std::ios::trunc);
                for (auto& n : used) f << n << "\n";
                if (!f) return;
            }
            std::filesystem::rename(tmp, folder / kStartupList, ec);
        }
    };
    std::unique_ptr<Data> data = std::make_unique<Data>();
};
StartupArt::Data& startupArt() { return *run().state<StartupArt>().data; }

// Notes an entry the run's first frame uses; after that frame, lets go of pixels read ahead for it
// that nothing took.
void noteFirstFrameEntry(const std::filesystem::path& p) {
    if (p.empty()) return;
    auto& d = startupArt();
    if (run().clock().frameCount() > 1) {
        if (!d.ahead.empty() || d.open()) d.drop();
        return;
    }
    d.used.push_back(p.filename().string());
    d.folder = p.parent_path();
}

// Pixels read ahead for the entry, when they fit the picture asked for.
SDL_Surface* takeReadAhead(const std::filesystem::path& p, int w, int h, int step, uint64_t content,
                           bool& opaque) {
    auto& d = startupArt();
    auto it = d.ahead.find(p.filename().string());
    if (it == d.ahead.end()) return nullptr;
    ReadAhead got = it->second.get();
    d.ahead.erase(it);
    opaque = got.opaque;
    if (got.pixels && headFits(got.head, w, h, step, content)) return got.pixels;
    if (got.pixels) SDL_FreeSurface(got.pixels);
    return nullptr;
}
}  // namespace

void VectorArt::readAhead() {
    namespace fs = std::filesystem;
    auto& d = startupArt();
    if (d.begun) return;
    d.begun = true;
    const fs::path folder = cacheFolder();
    std::ifstream f;
    if (!folder.empty()) f.open(folder / kStartupList);
    struct Job {
        fs::path file;
        EntryName e;
        std::promise<ReadAhead> done;
    };
    std::vector<Job> jobs;
    std::string name;
    while (d.listed.size() < kStartupListMax && std::getline(f, name)) {
        EntryName e;
        // A line that is not an entry's name is passed over (the list is only a hint).
        if (!parseEntryName(name, e) || d.ahead.count(name)) continue;
        d.listed.push_back(name);
        jobs.push_back({folder / name, e, {}});
        d.ahead.emplace(name, jobs.back().done.get_future());
    }
    // Two threads (a thread costs as much to start as a small entry to read): the largest entry on
    // one, the others one after another on the other.
    std::sort(jobs.begin(), jobs.end(),
              [](const Job& a, const Job& b) { return int64_t(a.e.w) * a.e.h > int64_t(b.e.w) * b.e.h; });
    auto read = [&d](std::vector<Job> mine) {
        for (Job& j : mine) {
            ReadAhead r;
            bool present = false;
            r.pixels = loadEntry(j.file, j.e.w, j.e.h, j.e.step, j.e.content, r.head, present, r.opaque);
            j.done.set_value(r);
        }
        d.serve();
    };
    std::vector<Job> rest;
    if (!jobs.empty()) {
        rest.assign(std::make_move_iterator(jobs.begin() + 1), std::make_move_iterator(jobs.end()));
        jobs.resize(1);
    }
    // Two threads when there is a data folder (the first frame's pictures may be made on them).
    if (!folder.empty() || !jobs.empty()) {
        d.readers.emplace_back(read, std::move(jobs));
        d.readers.emplace_back(read, std::move(rest));
    }
    std::sort(d.listed.begin(), d.listed.end());
    // The image library next: its threads are started, and the first picture not on disk needs it.
    ImageApi::start();
}

SDL_Surface* VectorArt::readCacheFile(const std::filesystem::path& p, int w, int h, int step,
                                      uint64_t content, bool& opaque) {
    opaque = false;
    if (p.empty()) return nullptr;
    noteFirstFrameEntry(p);
    if (SDL_Surface* ahead = takeReadAhead(p, w, h, step, content, opaque)) return ahead;
    CacheHead head{};
    bool present = false;
    SDL_Surface* s = loadEntry(p, w, h, step, content, head, present, opaque);
    if (!s && present) {
        std::error_code ec;
        if (!earlierFormat(head.magic))
            log("[display] a rasterized picture on disk does not check out and is made again: " +
                p.filename().string());
        else if (!std::exchange(artState().earlierFormatSaid, true))
            log("[display] rasterized pictures on disk from an earlier version are made again");
        std::filesystem::remove(p, ec);
    }
    return s;
}

void VectorArt::writeCacheFile(const std::filesystem::path& p, const SDL_Surface* s, int step,
                               uint64_t content) {
    if (p.empty() || !s) return;
    CacheHead head{kCacheMagic, uint32_t(s->w), uint32_t(s->h), uint32_t(step), content, 0};
    auto bytes = std::make_shared<std::string>(sizeof head + size_t(s->w) * s->h * 4, '\0');
    for (int y = 0; y < s->h; ++y)
        std::memcpy(bytes->data() + sizeof head + size_t(y) * s->w * 4,
                    static_cast<const char*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
    // The checksum, the file and the pruning on a thread, off the frame that made the picture; the
    // copy above is all the frame pays. cacheFile() waits for writes in progress. During the start
    // the start's threads take them (a thread started while a library is opened waits for it).
    auto write = [p, bytes, head]() mutable {
        head.pixels =
            pixelSum(reinterpret_cast<const uint32_t*>(bytes->data() + sizeof head), head.w, head.h);
        std::memcpy(bytes->data(), &head, sizeof head);
        // Written without syncing to disk: an entry cut short by a crash fails its check and is made
        // again, and a sync would cost more than the rasterization.
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::filesystem::path tmp = p;
        tmp += ".part";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f || !f.write(bytes->data(), std::streamsize(bytes->size()))) return;
        }
        std::filesystem::rename(tmp, p, ec);
        if (ec) {
            std::filesystem::remove(tmp, ec);
            return;
        }
        pruneCache(p.parent_path());
    };
    auto& d = startupArt();
    if (d.open()) {
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(write));
        writes_.push_back(task->get_future());
        d.post([task] { (*task)(); });
    } else {
        writes_.push_back(std::async(std::launch::async, std::move(write)));
    }
}

void VectorArt::waitWrites() const {
    for (auto& w : writes_)
        if (w.valid()) w.wait();
    writes_.clear();
}

VectorArt::~VectorArt() {
    waitWrites();
    // Pictures still shown elsewhere get their pixels back while their source is here.
    for (auto& [step, r] : rasters_)
        if (r.use_count() > 1) r->keepPixels();
}

void VectorArt::setDiskCache(bool on) {
    artState().diskCache = on;
    if (on) readAhead();
}

int VectorArt::stepIndexOf(double scale) { return stepIndex(scale); }

std::pair<int, int> VectorArt::pixelSize(int step) const {
    double scale = std::pow(2.0, step / 4.0);
    return {std::max(1, int(std::ceil(bounds_.width * scale))),
            std::max(1, int(std::ceil(bounds_.height * scale)))};
}

bool VectorArt::hasRaster(int step) const { return rasters_.count(step) != 0; }

bool VectorArt::readyToDraw(int step) const { return hasRaster(step) || onDiskOnly(step); }

VectorArt::Partial::~Partial() {
    if (pixels) SDL_FreeSurface(pixels);
}

namespace {
double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Pictures smaller than this are made whole; larger ones in bands of rows, each a short slice of a
// frame's budget: at most 96 rows, fewer in pictures wider than 1280 pixels (a band costs the parse
// of the whole SVG and its rows). The rows of a picture are spread evenly over its bands.
constexpr int kBandMinPixels = 256 * 256;
constexpr int kBandPixels = 1280 * 96;
constexpr int kBandMaxRows = 96;
constexpr int kBandMinRows = 32;

int bandTop(int band, int bands, int height) { return int(int64_t(band) * height / bands); }

// The start tag of the root element: [begin, end) of its attributes.
bool rootTag(const std::string& svg, size_t& begin, size_t& end) {
    size_t open = svg.find("<svg");
    if (open == std::string::npos) return false;
    size_t close = svg.find('>', open);
    if (close == std::string::npos) return false;
    begin = open + 4;
    end = svg[close - 1] == '/' ? close - 1 : close;
    return true;
}

// The value of a root attribute (name preceded by white space), or empty.
std::string rootAttr(const std::string& tag, const std::string& name) {
    for (size_t at = tag.find(name + "="); at != std::string::npos; at = tag.find(name + "=", at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t q = at + name.size() + 1;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return {};
        size_t e = tag.find(tag[q], q + 1);
        return e == std::string::npos ? std::string() : tag.substr(q + 1, e - q - 1);
    }
    return {};
}

// The tag without the named attribute.
std::string dropAttr(std::string tag, const std::string& name) {
    for (size_t at = tag.find(name + "="); at != std::string::npos; at = tag.find(name + "=", at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t q = at + name.size() + 1;
        if (q >= tag.size()) break;
        size_t e = tag.find(tag[q], q + 1);
        if (e == std::string::npos) break;
        tag.erase(at, e + 1 - at);
        break;
    }
    return tag;
}
}  // namespace

std::string VectorArt::bandSvg(double y, double height) const {
    size_t b = 0, e = 0;
    if (!rootTag(svg_, b, e)) return {};
    std::string tag = svg_.substr(b, e - b);
    // Bands only where the root's size is its view (as in all of the game's art): a root with another
    // width or height scales its content, and a cut view would change that scale.
    for (const char* dim : {"width", "height"}) {
        std::string v = rootAttr(tag, dim);
        if (v.empty()) continue;
        char* rest = nullptr;
        double d = std::strtod(v.c_str(), &rest);
        double want = dim[0] == 'w' ? bounds_.width : bounds_.height;
        if ((*rest && std::strcmp(rest, "px") != 0) || std::fabs(d - want) > 1e-6) return {};
    }
    for (const char* a : {"viewBox", "width", "height", "preserveAspectRatio"}) tag = dropAttr(tag, a);
    char attrs[200];
    std::snprintf(attrs, sizeof attrs, " width=\"%.9g\" height=\"%.9g\" viewBox=\"%.9g %.9g %.9g %.9g\"",
                  bounds_.width, height, bounds_.x, y, bounds_.width, height);
    return svg_.substr(0, b) + tag + attrs + svg_.substr(e);
}

bool VectorArt::rasterizeBand(int step, SDL_Surface* into, int y0, int rows) const {
    auto [w, h] = pixelSize(step);
    // The scale the whole picture is drawn at (as the SVG loader picks it from the asked size).
    float sf = std::min(float(w) / float(bounds_.width), float(h) / float(bounds_.height));
    // One row more on each side, so the loader's fix-up of transparent edge pixels sees the same
    // neighbours as in the whole picture.
    int top = std::max(0, y0 - 1), bottom = std::min(into->h, y0 + rows + 1);
    std::string band = bandSvg(bounds_.y + top / double(sf), (bottom - top) / double(sf));
    if (band.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(band.data(), int(band.size()));
    SDL_Surface* got = rw ? image::loadSizedSvg(rw, w, bottom - top) : nullptr;
    if (rw) SDL_RWclose(rw);
    int columns = got ? std::min(got->w, into->w) : 0;
    bool ok = got && columns >= into->w - 1 && got->h >= y0 + rows - top;
    if (ok)
        ok = SDL_ConvertPixels(columns, rows, got->format->format,
                               static_cast<const uint8_t*>(got->pixels) + (y0 - top) * got->pitch, got->pitch,
                               SDL_PIXELFORMAT_ARGB8888,
                               static_cast<uint8_t*>(into->pixels) + y0 * into->pitch, into->pitch) == 0;
    if (got) SDL_FreeSurface(got);
    return ok;
}

RasterPtr VectorArt::fromPixels(SDL_Surface* s, int step, bool fromDisk, bool opaqueFromDisk) {
    RasterPtr r = Raster::adopt(s);
    if (!r) return nullptr;
    r->touch();
    // Read from disk, the opacity was found with the checksum (on the thread that read it ahead).
    if (fromDisk)
        r->setOpaque(opaqueFromDisk);
    else
        r->noteOpacity();
    if (!fromDisk) {
        std::filesystem::path file = cacheFile(step);
        noteFirstFrameEntry(file);
        writeCacheFile(file, r->surface(), step, contentHash());
    }
    offerRemake(*r, step);
    return r;
}

void VectorArt::offerRemake(Raster& r, int step) {
    // Made again as at first (from the disk cache where it is there); the art outlives the hook,
    // which its destructor takes back.
    r.setRemake([this, step] { return rasterize(step); });
}

int VectorArt::bandCount(int step) const {
    auto [w, h] = rasterSize(step);
    if (int64_t(w) * h < kBandMinPixels || bandSvg(bounds_.y, bounds_.height).empty()) return 1;
    const int rows = std::clamp(kBandPixels / w, kBandMinRows, kBandMaxRows);
    return (h + rows - 1) / rows;
}

std::unique_ptr<VectorArt::Partial> VectorArt::beginBands(int step) const {
    auto [w, h] = rasterSize(step);
    auto p = std::make_unique<Partial>();
    p->bands = bandCount(step);
    p->pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    return p->pixels ? std::move(p) : nullptr;
}

bool VectorArt::nextBand(int step, Partial& p) const {
    const int h = p.pixels->h;
    const int y0 = bandTop(p.made, p.bands, h), y1 = bandTop(p.made + 1, p.bands, h);
    if (!rasterizeBand(step, p.pixels, y0, y1 - y0)) return false;
    ++p.made;
    return true;
}

RasterPtr VectorArt::rasterize(int step) {
    auto [w, h] = pixelSize(step);
    auto [rw0, rh] = rasterSize(step);
    std::unique_ptr<Partial> p;
    if (auto part = partial_.find(step); part != partial_.end()) {
        // Begun ahead: the remaining bands now, the same bands as ahead.
        p = std::move(part->second);
        partial_.erase(part);
    }
    SDL_Surface* s = nullptr;
    bool fromDisk = false, opaque = false;
    if (!p) {
        s = readCacheFile(cacheFile(step), rw0, rh, step, contentHash(), opaque);
        fromDisk = s != nullptr;
        // A large picture is made in the bands it is made in ahead, whether or not it was begun.
        if (!s && bandCount(step) > 1) p = beginBands(step);
    }
    while (p && p->made < p->bands)
        if (!nextBand(step, *p)) p.reset();
    if (p) {
        ++counter();
        s = std::exchange(p->pixels, nullptr);
    }
    if (!s && !p && (s = takeMadeAhead(step))) ++counter();
    if (!s) {
        // Small, or bands that did not come out: the picture whole.
        SDL_RWops* rw = SDL_RWFromConstMem(svg_.data(), int(svg_.size()));
        if (!rw) return nullptr;
        s = image::loadSizedSvg(rw, w, h);
        SDL_RWclose(rw);
        ++counter();
        if (!s) return nullptr;
    }
    return fromPixels(s, step, fromDisk, opaque);
}

bool VectorArt::onDiskOnly(int step) const {
    auto [w, h] = rasterSize(step);
    if (rasters_.count(step) || w * h < kBandMinPixels) return false;
    std::filesystem::path file = cacheFile(step);
    std::error_code ec;
    return !file.empty() && std::filesystem::exists(file, ec);
}

bool VectorArt::madeInBands(int step) const {
    if (bandCount(step) <= 1) return false;
    std::filesystem::path file = cacheFile(step);
    std::error_code ec;
    return file.empty() || !std::filesystem::exists(file, ec);
}

bool VectorArt::hideUntilMade(int step, uint64_t untilFrame) {
    if (rasters_.count(step) || !madeInBands(step)) return false;
    hiddenUntil_[step] = untilFrame;
    noteFirstFrameEntry(cacheFile(step));
    return true;
}

// A picture made on one of the start's threads: waiting for a thread, being made, made, or left to
// the frame (which never waits for a thread: one may be held up while a library is opened).
struct VectorArt::MadeAhead {
    enum State { kWaiting, kMaking, kMade, kLeft };
    std::mutex m;
    State state = kWaiting;
    SDL_Surface* pixels = nullptr;  // once made, until taken
    ~MadeAhead() {
        if (pixels) SDL_FreeSurface(pixels);
    }
};

void VectorArt::makeAhead(int step) {
    auto& d = startupArt();
    if (!d.open() || run().clock().frameCount() > 1 || rasters_.count(step) || partial_.count(step) ||
        madeAhead_.count(step) || bandCount(step) > 1)
        return;
    std::filesystem::path file = cacheFile(step);
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) return;
    const ImageApi* api = ImageApi::get();
    if (!api) return;
    auto job = std::make_shared<MadeAhead>();
    madeAhead_[step] = job;
    auto [w, h] = pixelSize(step);
    d.post([job, svg = svg_, w = w, h = h, load = api->IMG_LoadSizedSVG_RW] {
        {
            std::lock_guard<std::mutex> lock(job->m);
            if (job->state != MadeAhead::kWaiting) return;
            job->state = MadeAhead::kMaking;
        }
        SDL_Surface* s = nullptr;
        if (SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()))) {
            s = load(rw, w, h);
            SDL_RWclose(rw);
        }
        std::lock_guard<std::mutex> lock(job->m);
        if (job->state == MadeAhead::kMaking) {
            job->pixels = s;
            job->state = MadeAhead::kMade;
        } else if (s) {
            SDL_FreeSurface(s);
        }
    });
}

SDL_Surface* VectorArt::takeMadeAhead(int step) {
    auto it = madeAhead_.find(step);
    if (it == madeAhead_.end()) return nullptr;
    std::shared_ptr<MadeAhead> job = std::move(it->second);
    madeAhead_.erase(it);
    std::lock_guard<std::mutex> lock(job->m);
    if (job->state == MadeAhead::kMade) return std::exchange(job->pixels, nullptr);
    // Not made yet: made here, as any picture; a thread still making it lets its pixels go.
    job->state = MadeAhead::kLeft;
    return nullptr;
}

bool VectorArt::hidden(int step) const {
    auto it = hiddenUntil_.find(step);
    return it != hiddenUntil_.end() && run().clock().frameCount() < it->second;
}

bool VectorArt::prepare(int step, double budgetMs) {
    bool made = prepareStep(step, budgetMs);
    // Shown from the next frame on (the clock counts this frame before it is drawn).
    if (auto hide = hiddenUntil_.find(step); made && hide != hiddenUntil_.end())
        hide->second = std::min(hide->second, run().clock().frameCount() + 2);
    return made;
}

bool VectorArt::prepareStep(int step, double budgetMs) {
    if (rasters_.count(step)) return true;
    auto t0 = std::chrono::steady_clock::now();
    // A large picture in the disk cache stays there until it is first drawn (one read of its pixels
    // then): art made ahead for screens that may come next holds no memory meanwhile.
    if (!partial_.count(step) && onDiskOnly(step)) return true;
    auto& p = partial_[step];
    if (!p) {
        // First slice: a small picture whole, or the first band of a large one.
        if (!madeInBands(step) || !(p = beginBands(step))) {
            partial_.erase(step);
            if (RasterPtr r = rasterize(step)) rasters_[step] = r;
            return true;
        }
    }
    // As many whole bands as the budget leaves room for, at least one. How many a slice makes
    // changes when the picture is done, never its pixels.
    for (bool first = true; p->made < p->bands; first = false) {
        if (!first && budgetMs - msSince(t0) < p->msPerBand) return false;
        auto b0 = std::chrono::steady_clock::now();
        if (!nextBand(step, *p)) {
            // A band that does not come out: the picture is made whole when drawn.
            partial_.erase(step);
            return true;
        }
        double took = msSince(b0);
        p->msPerBand = p->msPerBand > 0 ? (p->msPerBand + took) / 2 : took;
    }
    SDL_Surface* s = std::exchange(p->pixels, nullptr);
    partial_.erase(step);
    ++counter();
    if (RasterPtr r = fromPixels(s, step, false)) rasters_[step] = r;
    return true;
}

RasterPtr VectorArt::rasterAt(double scale) {
    int idx = stepIndex(scale);
    if (auto hide = hiddenUntil_.find(idx); hide != hiddenUntil_.end()) {
        if (run().clock().frameCount() < hide->second) return nullptr;
        hiddenUntil_.erase(hide);
    }
    auto it = rasters_.find(idx);
    if (it != rasters_.end()) return it->second;
    RasterPtr r = rasterize(idx);
    if (r) rasters_[idx] = r;
    return r;
}

void VectorArt::releaseIdle(uint64_t before) {
    if (!startupArt().ahead.empty()) startupArt().drop();
    for (auto it = rasters_.begin(); it != rasters_.end();) {
        std::error_code ec;
        std::filesystem::path file;
        bool idle = it->second.use_count() == 1 && it->second->lastDrawn() < before;
        if (idle) file = cacheFile(it->first);
        if (idle && !file.empty() && std::filesystem::exists(file, ec))
            it = rasters_.erase(it);
        else
            ++it;
    }
}

int VectorArt::alphaAt(double lx, double ly) {
    RasterPtr r = rasterAt(1.0);
    if (!r) return 0;
    int px = int((lx - bounds_.x) * r->width() / bounds_.width);
    int py = int((ly - bounds_.y) * r->height() / bounds_.height);
    return int(r->pixel(px, py) >> 24);
}

bool VectorArt::hitAt(double lx, double ly) {
    RasterPtr r = rasterAt(1.0);
    if (!r) return false;
    // As alphaAt() finds the pixel; answered without the pixels where only a texture holds them.
    return r->hits(int((lx - bounds_.x) * r->width() / bounds_.width),
                   int((ly - bounds_.y) * r->height() / bounds_.height));
}

}  // namespace engine
