/*
 * Turns JSON library files into timelines and SVG art, builds display objects from them, and makes
 * their pictures ahead of drawing in short slices. loadFolder notes which file holds which name,
 * and a file whose names are known is parsed when needSymbol or needArt first asks for one of
 * them. create() builds an object by name and gives its timeline makeInstance as the way to build
 * children, which leads back to create() for nested symbols. Ahead of drawing, queueArt walks a
 * symbol's timeline and queues its pictures, and a clock tick works through that queue within a
 * time budget shared by the frame. Names starting with "@art:" or "@text:" are made by the loader
 * and point into art_ and texts_.
 */
#include "engine/library/Library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"
#include "engine/time/Clock.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* ART_PREFIX = "@art:";
constexpr const char* TEXT_PREFIX = "@text:";

// The whole file in as few reads as its size takes (it may still grow or shrink while it is read).
bool readFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Opening a folder for reading succeeds on POSIX systems, so anything but a regular file is
    // turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // One byte more than the file's size leaves room for the read that reports the end. A file of
    // 100 bytes gets a buffer of 101: the first read can return 100, the second asks for 1 and
    // gets 0, with no growth. It also keeps the size above zero, which the doubling below needs.
    out.resize(size_t(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        // A signal can interrupt a read before any data came; that is not a failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            // Cuts off the unused tail. After a read error the bytes read so far stay in out, so a
            // caller must go by the result.
            out.resize(got);
            return n == 0;
        }
        got += size_t(n);
    }
}

// A member of an object as value() gives it, without copying it: `otherwise` when it is not there
// (and value()'s error on a value that is not an object).
const nlohmann::json& memberOr(const nlohmann::json& j, const char* key, const nlohmann::json& otherwise) {
    if (!j.is_object()) {
        (void)j.value(key, otherwise);
        return otherwise;
    }
    auto it = j.find(key);
    // The result refers into j or to otherwise, so both must outlive its use; a temporary passed
    // as otherwise would leave a dangling reference.
    return it != j.end() ? *it : otherwise;
}

// A member of the wrong type gives def instead of an error: "x": "12" counts as absent.
double num(const nlohmann::json& j, const char* key, double def) {
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? it->get<double>() : def;
}
}  // namespace

Library::Library() = default;
Library::~Library() = default;

// The name maps hold indexes into files_, so they are emptied together with it. Registered classes
// stay, and dropping prepareTick_ ends the preparing.
void Library::clear() {
    files_.clear();
    fileOfSymbol_.clear();
    fileOfArt_.clear();
    symbols_.clear();
    art_.clear();
    prepareQueue_.clear();
    prepareLater_.clear();
    hiddenArt_.clear();
    prepareTick_.reset();
    texts_.clear();
}

// Joins the parsed symbols with those known by name alone, without parsing a file. The set removes
// names found in both and sorts the result.
std::vector<std::string> Library::symbolNames() const {
    std::set<std::string> out;
    for (auto& [n, s] : symbols_) out.insert(n);
    for (auto& [n, f] : fileOfSymbol_) out.insert(n);
    return {out.begin(), out.end()};
}

// Reading a file on first need changes what the library has read, not what it says, so the
// accessors that may need a file stay const.
std::shared_ptr<const Timeline> Library::timeline(const std::string& name) const {
    const_cast<Library*>(this)->needSymbol(name);
    auto it = symbols_.find(name);
    return it == symbols_.end() ? nullptr : it->second.timeline;
}

void Library::registerClass(const std::string& name, ClassFactory f) { classes_[name] = std::move(f); }

VectorArtPtr Library::art(const std::string& id) const {
    const_cast<Library*>(this)->needArt(id);
    auto it = art_.find(id);
    return it == art_.end() ? nullptr : it->second;
}

void Library::releaseIdleArt(uint64_t before) {
    for (auto& [id, a] : art_) a->releaseIdle(before);
}

void Library::prepare(const std::string& name) {
    // Unknown names are dropped here, so they cost no tick.
    if (!hasSymbol(name)) return;
    // What the symbol holds is looked up in the first slice (its file may have to be read), not in
    // the frame that asks, which has its own work to do.
    prepareLater_.push_back(name);
    subscribePrepare();
}

bool Library::prepareShown(const std::string& name, uint64_t hideFrames) {
    // Earlier calls stay first.
    for (auto names = std::exchange(prepareLater_, {}); auto& earlier : names) queueArt(earlier, 0);
    // queueArt takes 0 as "do not hide", so a request for 0 frames is raised to 1.
    bool hid = queueArt(name, std::max<uint64_t>(hideFrames, 1));
    if (preparing()) subscribePrepare();
    return hid;
}

// Jobs hold their art weakly; art that is gone counts as no longer hidden.
bool Library::hiding() const {
    for (auto& job : hiddenArt_) {
        auto a = job.art.lock();
        if (a && a->hidden(job.step)) return true;
    }
    return false;
}

bool Library::queueArt(const std::string& name, uint64_t hideFrames) {
    if (!hasSymbol(name)) return false;
    // Drawn at the output's scale of the design area.
    double out = 1;
    // The larger of the two ratios is used, so a picture is not made too small for either axis.
    // With no app running the scale stays 1.
    if (auto* app = App::current())
        out = std::max(app->backend().outputWidth() / Stage::DESIGN_WIDTH,
                       app->backend().outputHeight() / Stage::DESIGN_HEIGHT);
    std::set<std::pair<std::string, int>> seen;
    // Jobs from here on are the ones this call adds; the loops below leave earlier jobs alone.
    size_t first = prepareQueue_.size();
    collectArt(name, out, 0, seen);
    bool hid = false;
    uint64_t calledIn = run().clock().frameCount();
    for (size_t i = first; hideFrames && i < prepareQueue_.size(); ++i) {
        auto& job = prepareQueue_[i];
        // The limit is an absolute frame number: called in frame 100 with hideFrames 30, the
        // picture is hidden until frame 130 at the latest.
        if (auto a = job.art.lock()) job.hidden = a->hideUntilMade(job.step, calledIn + hideFrames);
        // The copy is taken after hidden is set, and lets hiding() go on asking about the picture
        // once its job has left the queue.
        if (job.hidden) hiddenArt_.push_back(job);
        hid = hid || job.hidden;
    }
    // The first screen's small pictures are made on the start's threads meanwhile.
    for (size_t i = first; hideFrames && i < prepareQueue_.size(); ++i)
        if (auto a = prepareQueue_[i].art.lock(); a && !prepareQueue_[i].hidden)
            a->makeAhead(prepareQueue_[i].step);
    return hid;
}

void Library::subscribePrepare() {
    // Subscribed again on each call: a new app starts the clock again without its ticks. The work
    // starts on the next frame: the frame that switches screens has its own to do.
    uint64_t calledIn = run().clock().frameCount();
    prepareTick_ = run().clock().tick([this, calledIn] {
        uint64_t now = run().clock().frameCount();
        // Three kinds of frame do no work: the one that asked, the one that first shows a picture
        // just made, and those given up through yieldPreparing().
        if (now == calledIn || now == restFrame_ || (yielded_ && now <= yieldUntil_)) return;
        if (double left = prepareTimeLeft(); left > 0) prepareSlice(left);
    });
}

// The budget belongs to the frame, not to the caller. The first call in a new frame sets the spent
// time back to zero; with a budget of 4 ms and 3 ms spent, 1 is left. The result can be negative
// when a slice ran over.
double Library::prepareTimeLeft() {
    uint64_t now = run().clock().frameCount();
    if (spentFrame_ != now) {
        spentFrame_ = now;
        spentMs_ = 0;
    }
    return prepareBudgetMs - spentMs_;
}

void Library::spentPreparing(double ms) {
    // Called for its side effect: it moves the count on to the current frame first. Otherwise ms
    // would be added to an old frame's total and lost at the next reset.
    prepareTimeLeft();
    spentMs_ += ms;
}

void Library::yieldPreparing() {
    yielded_ = true;
    // Covers this frame and the next: called in frame 50, the tick does nothing in 50 and 51 and
    // may work again in 52.
    yieldUntil_ = run().clock().frameCount() + 1;
}

void Library::collectArt(const std::string& name, double scale, int depth,
                         std::set<std::pair<std::string, int>>& seen) {
    needSymbol(name);
    auto it = symbols_.find(name);
    // The seen set ends a symbol that contains itself at the same step, but if each level scales
    // it anew the step keeps changing. The depth limit ends that case.
    if (it == symbols_.end() || depth > 16) return;
    for (auto& layer : it->second.timeline->layers)
        for (auto& kf : layer.keyframes)
            for (auto& inst : kf.instances) {
                // The larger axis decides, with the sign dropped because mirroring needs no other
                // picture: scale 1.5 with scaleX -2 and scaleY 1 gives 3.
                double s = scale * std::max(std::fabs(inst.scaleX), std::fabs(inst.scaleY));
                // Something scaled to zero is not visible, and a scale of zero has no octave step.
                if (s <= 0) continue;
                int step = VectorArt::stepIndexOf(s);
                // One symbol at one step is visited once, however many keyframes repeat it. The
                // same symbol at another step is visited again, since it needs pictures of another
                // size.
                if (!seen.insert({inst.symbol, step}).second) continue;
                if (inst.symbol.rfind(ART_PREFIX, 0) == 0) {
                    if (auto a = art(inst.symbol.substr(5)); a && !a->hasRaster(step))
                        prepareQueue_.push_back({a, step});
                } else if (inst.symbol.rfind("@", 0) != 0) {
                    // Children of a nested symbol are drawn at the product of the scales above
                    // them, so s is passed down. Text, the other name with "@", has no picture to
                    // queue.
                    collectArt(inst.symbol, s, depth + 1, seen);
                }
            }
}

void Library::prepareSlice(double budgetMs) {
    auto t0 = std::chrono::steady_clock::now();
    // The list is emptied before the walk, so each name is looked up in one slice only.
    for (auto names = std::exchange(prepareLater_, {}); auto& name : names) queueArt(name, 0);
    size_t done = 0;
    while (done < prepareQueue_.size()) {
        double used =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // At least one job is tried in a slice, even when the lookups above used up the budget;
        // otherwise slow lookups could keep the queue from moving.
        if (used >= budgetMs && done > 0) break;
        auto& job = prepareQueue_[done];
        auto a = job.art.lock();
        // An unfinished picture is not counted in done, so it stays at the front and goes on in
        // the next slice. A job whose art is gone is counted as done and dropped.
        if (a && !a->prepare(job.step, budgetMs - used)) break;
        ++done;
        // A hidden picture made: it shows in the next frame, which draws the screen anew, so that
        // frame has no slice and this one does no more.
        if (a && job.hidden && a->hidden(job.step)) {
            restFrame_ = run().clock().frameCount() + 1;
            break;
        }
    }
    // Runs after the loop, so hiding() turns false in the same slice that made the last hidden
    // picture.
    std::erase_if(hiddenArt_, [](const PrepareJob& j) {
        auto a = j.art.lock();
        return !a || !a->hidden(j.step);
    });
    prepareQueue_.erase(prepareQueue_.begin(), prepareQueue_.begin() + long(done));
    // The whole slice is charged, lookups included, so other work sharing the frame's budget sees
    // what is really left.
    spentPreparing(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (prepareQueue_.empty()) prepareTick_.reset();
}

namespace {
// The member names of the top-level objects "symbols" and "art" of a library file, found without
// building the document; false when the text does not hold together as JSON objects and lists.
bool scanNames(const std::string& t, std::vector<std::string>& symbols, std::vector<std::string>& arts) {
    int depth = 0;
    std::string top;  // the member of the root being read
    // The brackets still open, innermost last; depth equals its size. It tells whether a string
    // stands in an object or a list and whether a closing bracket fits.
    std::vector<char> open;
    const char* text = t.data();
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '"') {
            // The end of the string, found a stretch at a time (the SVG texts are most of a file).
            size_t j = i + 1;
            for (;;) {
                const void* q = std::memchr(text + j, '"', n - j);
                if (!q) return false;
                size_t at = size_t(static_cast<const char*>(q) - text);
                // A quote ends the string when an even number of backslashes stands before it. One
                // backslash escapes the quote and the search goes on; two are an escaped
                // backslash, so the quote is real.
                size_t slashes = 0;
                while (at - slashes > i + 1 && text[at - slashes - 1] == '\\') ++slashes;
                j = at;
                if (slashes % 2 == 0) break;
                ++j;
            }
            // Only names of the root's members and of theirs are kept.
            if (depth == 1 || depth == 2) {
                size_t k = j + 1;
                while (k < n && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
                // A string is a member name when a colon follows it inside an object; otherwise it
                // is a value and is passed over.
                bool key = k < n && text[k] == ':' && !open.empty() && open.back() == '{';
                if (key) {
                    std::string name;
                    // Names without a backslash are copied in one go, which spares the loop below.
                    if (!std::memchr(text + i + 1, '\\', j - i - 1)) {
                        name.assign(text + i + 1, j - i - 1);
                    } else {
                        for (size_t m = i + 1; m < j; ++m) {
                            if (text[m] == '\\') ++m;
                            if (m < j) name += text[m];
                        }
                    }
                    // In {"symbols": {"hero": {}}} the name "symbols" is met at depth 1 and
                    // becomes top, then "hero" at depth 2 is kept as a symbol. Names deeper down
                    // are not collected.
                    if (depth == 1)
                        top = std::move(name);
                    else if (top == "symbols")
                        symbols.push_back(std::move(name));
                    else if (top == "art")
                        arts.push_back(std::move(name));
                }
            }
            // Goes on behind the closing quote, so brackets inside strings are not counted.
            i = j;
        } else if (c == '{' || c == '[') {
            open.push_back(c);
            ++depth;
        } else if (c == '}' || c == ']') {
            if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
            open.pop_back();
            --depth;
        }
    }
    // Strings and brackets are checked here, not the full grammar; loadJson's parser decides
    // whether the text is really JSON.
    return open.empty();
}
}  // namespace

namespace {
// The folder's *.json files in name order, read and looked through; false when it cannot be listed.
bool readFolder(const std::string& dir, std::vector<LibraryFolderRead::FileRead>& out) {
    std::error_code ec;
    std::vector<fs::path> paths;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") paths.push_back(e.path());
    if (ec) return false;
    // The order in which a folder lists its files is not defined. Sorting fixes it, and with it
    // which file wins when two hold the same name.
    std::sort(paths.begin(), paths.end());
    out.clear();
    for (auto& p : paths) {
        LibraryFolderRead::FileRead f;
        f.path = p.string();
        // A file that fails stays in the list with ok false, so loadFolder can report it by name.
        f.ok = readFile(f.path, f.text);
        f.named = f.ok && scanNames(f.text, f.symbols, f.arts);
        out.push_back(std::move(f));
    }
    return true;
}
}  // namespace

LibraryFolderRead::LibraryFolderRead(std::string dir) : dir_(std::move(dir)) {
    // Started in the body, once the members are set up. The thread writes files_ and listed_
    // without a lock, so they must not be read before it is joined.
    thread_ = std::thread([this] { listed_ = readFolder(dir_, files_); });
}

LibraryFolderRead::~LibraryFolderRead() {
    // Destroying a std::thread that is still joinable ends the program, so an unused read is
    // waited for here.
    if (thread_.joinable()) thread_.join();
}

bool LibraryFolderRead::wait(std::vector<FileRead>& files) {
    if (thread_.joinable()) thread_.join();
    // The files are moved out, so the result can be taken once.
    files = std::move(files_);
    return listed_;
}

std::vector<std::string> Library::loadFolder(const std::string& dir, const std::string& artDir) {
    std::vector<std::string> errors;
    std::vector<LibraryFolderRead::FileRead> read;
    // Taken out of the member, so a read ahead serves one call. If it was for another folder it is
    // dropped at the end of this function, which waits for its thread.
    std::unique_ptr<LibraryFolderRead> ahead = std::move(folderRead_);
    const bool listed = ahead && ahead->dir() == dir ? ahead->wait(read) : readFolder(dir, read);
    if (!listed) {
        errors.push_back(dir + ": cannot read the library folder");
        log("[library] " + errors.back());
        return errors;
    }
    // Set before any file is parsed, because loadFile and needArt read it.
    artDir_ = artDir;
    size_t first = files_.size();
    for (auto& r : read) {
        File f{fs::path(r.path).filename().string(), {}, false};
        if (!r.ok) {
            errors.push_back(f.name + ": cannot be read");
            log("[library] " + errors.back());
            continue;
        }
        f.text = std::move(r.text);
        // Unreadable files get no entry in files_, so the index comes from its size and not from
        // the position in read.
        size_t index = files_.size();
        bool named = loadOnDemand && r.named;
        files_.push_back(std::move(f));
        if (!named) continue;
        // A later file takes over a name an earlier one also has.
        for (auto& n : r.symbols) fileOfSymbol_[n] = index;
        for (auto& n : r.arts) fileOfArt_[n] = index;
    }
    // Files read at once: all of them, or those whose names could not be found without reading.
    std::vector<std::string> origins;
    // A file counts as named when fileOfSymbol_ points at it. One with no entry there, such as a
    // file holding nothing but art, is parsed now.
    std::vector<bool> named(files_.size(), false);
    for (auto& [n, at] : fileOfSymbol_)
        if (at < named.size()) named[at] = true;
    for (size_t i = first; i < files_.size(); ++i) {
        if (named[i]) continue;
        auto e = loadFile(i);
        errors.insert(errors.end(), e.begin(), e.end());
        origins.push_back(files_[i].name);
    }
    // References across files are checked once everything named is known.
    for (auto& o : origins) {
        auto e = checkReferences(o);
        errors.insert(errors.end(), e.begin(), e.end());
    }
    return errors;
}

// False both for a file not parsed yet and for a name that is not known.
bool Library::fileLoaded(const std::string& fileName) const {
    for (auto& f : files_)
        if (f.name == fileName) return f.loaded;
    return false;
}

std::vector<std::string> Library::loadFile(size_t index) {
    File& f = files_[index];
    if (f.loaded) return {};
    // Set before parsing: loadJson can come back here through needArt for a picture of this same
    // file, and would otherwise parse it again without end. A file that fails is not tried a
    // second time either.
    f.loaded = true;
    std::string text = std::move(f.text);
    std::string origin = f.name;  // files_ may grow no more, but the name outlives the text
    return loadJson(text, origin, artDir_);
}

std::vector<std::string> Library::checkReferences(const std::string& origin) {
    std::vector<std::string> errors;
    for (auto& [name, sym] : symbols_) {
        if (sym.origin != origin) continue;
        for (auto& layer : sym.timeline->layers)
            for (auto& kf : layer.keyframes)
                for (auto& inst : kf.instances) {
                    if (inst.symbol.rfind("@", 0) == 0) continue;
                    // "MovieClip" and "Sprite" are built by create() without a symbol. Classes
                    // have to be registered before this check, or their names are reported as
                    // missing. The check reports and changes nothing.
                    if (!hasSymbol(inst.symbol) && !classes_.count(inst.symbol) &&
                        inst.symbol != "MovieClip" && inst.symbol != "Sprite") {
                        errors.push_back(sym.origin + ": symbol \"" + name + "\": child \"" + inst.name +
                                         "\" names the missing symbol \"" + inst.symbol + "\"");
                        log("[library] " + errors.back());
                    }
                }
    }
    return errors;
}

void Library::needSymbol(const std::string& name) {
    if (symbols_.count(name)) return;
    auto it = fileOfSymbol_.find(name);
    // When the file is already parsed and the symbol is still absent, it was left out for an
    // error, and parsing again would not bring it.
    if (it == fileOfSymbol_.end() || files_[it->second].loaded) return;
    std::string origin = files_[it->second].name;
    // The returned errors are dropped here, as a lookup has no one to hand them to; they were
    // logged when found.
    loadFile(it->second);
    checkReferences(origin);
}

void Library::needArt(const std::string& id) {
    if (art_.count(id)) return;
    auto it = fileOfArt_.find(id);
    if (it != fileOfArt_.end() && !files_[it->second].loaded) {
        std::string origin = files_[it->second].name;
        loadFile(it->second);
        checkReferences(origin);
        return;
    }
    // A picture of the art folder that no file read so far names (read as a file that names it would).
    if (!loadOnDemand || artDir_.empty() || id.empty() || id.find("..") != std::string::npos ||
        id.find('/') != std::string::npos || id.find('\\') != std::string::npos)
        return;
    // A failure below stores nothing, so the next request for the same id tries the file again.
    std::string svg;
    if (!readFile(artDir_ + "/" + id + ".svg", svg)) return;
    if (auto art = VectorArt::fromSvg(svg, id + ".svg", probeArt)) art_[id] = art;
}

std::vector<std::string> Library::loadJson(const std::string& text, const std::string& origin,
                                           const std::string& artDir) {
    std::vector<std::string> errors;
    // Problems are both collected for the caller and logged, and loading goes on with the next
    // entry where it can.
    auto fail = [&](const std::string& msg) {
        errors.push_back(origin + ": " + msg);
        log("[library] " + errors.back());
    };
    // The last argument turns exceptions off: a text that does not parse comes back as a discarded
    // value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        fail("not a JSON object");
        return errors;
    }
    // Art comes before symbols, so a child naming a picture of its own file finds it in art_.
    if (auto a = doc.find("art"); a != doc.end() && a->is_object()) {
        for (auto& [id, svg] : a->items()) {
            if (!svg.is_string()) {
                fail("art \"" + id + "\" is not an SVG text");
                continue;
            }
            auto art = VectorArt::fromSvg(svg.get<std::string>(), origin + " art \"" + id + "\"", probeArt);
            if (!art)
                fail("art \"" + id + "\" does not parse as SVG");
            else
                art_[id] = art;
        }
    }
    auto syms = doc.find("symbols");
    if (syms == doc.end() || !syms->is_object()) {
        fail("no \"symbols\" object");
        return errors;
    }
    // Looks for the picture among those loaded, then in the library file that names it, then in
    // the art folder. False means the symbol using it must be dropped.
    auto artRef = [&](const std::string& id, const std::string& where) -> bool {
        needArt(id);
        if (art_.count(id)) return true;
        std::string path = artDir + "/" + id + ".svg";
        if (id.find("..") != std::string::npos || id.find('/') != std::string::npos) {
            fail(where + ": art name \"" + id + "\" is not a plain name");
            return false;
        }
        std::string svg;
        if (!readFile(path, svg)) {
            fail(where + ": art \"" + id + "\" is missing (" + id + ".svg)");
            return false;
        }
        auto art = VectorArt::fromSvg(svg, id + ".svg", probeArt);
        if (!art) {
            fail(where + ": art \"" + id + "\" does not parse as SVG");
            return false;
        }
        art_[id] = art;
        return true;
    };
    int inlineArt = 0;
    for (auto& [name, sj] : syms->items()) {
        std::string where = "symbol \"" + name + "\"";
        if (!sj.is_object()) {
            fail(where + " is not an object");
            continue;
        }
        auto tl = std::make_shared<Timeline>();
        bool ok = true;
        // Lives for the whole symbol because memberOr may return a reference to it.
        const nlohmann::json noList = nlohmann::json::array();
        const nlohmann::json* layersAt = &memberOr(sj, "layers", noList);
        nlohmann::json oneLayer;
        // The short form: "children" directly in a symbol stands for one layer "main" with one
        // keyframe on frame 1. It takes precedence over "layers" when both are there.
        if (sj.contains("children")) {
            oneLayer = nlohmann::json::array(
                {{{"name", "main"}, {"keyframes", {{{"frame", 1}, {"children", sj["children"]}}}}}});
            layersAt = &oneLayer;
        }
        const nlohmann::json& layers = *layersAt;
        if (!layers.is_array()) {
            fail(where + ": \"layers\" is not a list");
            continue;
        }
        int lastFrame = 1;
        for (auto& lj : layers) {
            Layer layer;
            layer.name = lj.value("name", "");
            for (auto& kj : memberOr(lj, "keyframes", noList)) {
                Keyframe kf;
                // Frames count from 1, so 0 or a negative number becomes 1.
                kf.frame = std::max(1, kj.value("frame", 1));
                lastFrame = std::max(lastFrame, kf.frame);
                int index = 0;
                for (auto& cj : memberOr(kj, "children", noList)) {
                    InstanceSpec s;
                    s.name = cj.value("name", "");
                    if (cj.contains("art")) {
                        std::string id = cj["art"].get<std::string>();
                        if (!artRef(id, where)) {
                            // The symbol will be dropped, but the walk continues so its other
                            // problems are reported in the same run.
                            ok = false;
                            continue;
                        }
                        s.symbol = ART_PREFIX + id;
                    } else if (cj.contains("svg")) {
                        // The running number keeps several inline pictures of one symbol apart:
                        // the first in symbol "hero" of ui.json, if it is the file's first, is
                        // "inline:ui.json:hero:0".
                        std::string id = "inline:" + origin + ":" + name + ":" + std::to_string(inlineArt++);
                        auto art =
                            VectorArt::fromSvg(cj["svg"].get<std::string>(), origin + " " + where, probeArt);
                        if (!art) {
                            fail(where + ": inline SVG does not parse");
                            ok = false;
                            continue;
                        }
                        art_[id] = art;
                        s.symbol = ART_PREFIX + id;
                    } else if (cj.contains("text")) {
                        // The spec is stored and the child keeps its index, so the first text of
                        // the library becomes "@text:0". Removing or reordering entries of texts_
                        // would point children at the wrong text.
                        texts_.push_back(cj["text"]);
                        s.symbol = TEXT_PREFIX + std::to_string(texts_.size() - 1);
                    } else if (cj.contains("symbol")) {
                        s.symbol = cj["symbol"].get<std::string>();
                    } else {
                        fail(where + ": a child without art, svg, text or symbol");
                        ok = false;
                        continue;
                    }
                    // An unnamed child gets its symbol and position as id: the third child,
                    // showing "hero", becomes "hero#2".
                    s.id = cj.value("id", s.name.empty() ? s.symbol + "#" + std::to_string(index) : s.name);
                    // A text field's box may be placed inside its spec.
                    const nlohmann::json* tj =
                        cj.contains("text") && cj["text"].is_object() ? &cj["text"] : nullptr;
                    s.x = num(cj, "x", tj ? num(*tj, "x", 0) : 0);
                    s.y = num(cj, "y", tj ? num(*tj, "y", 0) : 0);
                    // "scale" is the default for both axes, and either can override it: scale 2
                    // with scaleY 3 gives 2 and 3.
                    double sc = num(cj, "scale", 1);
                    s.scaleX = num(cj, "scaleX", sc);
                    s.scaleY = num(cj, "scaleY", sc);
                    s.rotation = num(cj, "rotation", 0);
                    s.alpha = num(cj, "alpha", 1);
                    s.visible = cj.value("visible", true);
                    s.tween = cj.value("tween", false);
                    s.firstFrame = cj.value("frame", 0);
                    if (auto c = cj.find("color"); c != cj.end() && c->is_object()) {
                        s.hasColor = true;
                        s.color.redMultiplier = num(*c, "r", 1);
                        s.color.greenMultiplier = num(*c, "g", 1);
                        s.color.blueMultiplier = num(*c, "b", 1);
                        s.color.alphaMultiplier = num(*c, "a", 1);
                        s.color.redOffset = num(*c, "ro", 0);
                        s.color.greenOffset = num(*c, "go", 0);
                        s.color.blueOffset = num(*c, "bo", 0);
                    }
                    kf.instances.push_back(std::move(s));
                    ++index;
                }
                layer.keyframes.push_back(std::move(kf));
            }
            // Keyframes may stand in any order in the file; the timeline gets them by rising
            // frame.
            std::sort(layer.keyframes.begin(), layer.keyframes.end(),
                      [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
            tl->layers.push_back(std::move(layer));
        }
        if (auto lab = sj.find("labels"); lab != sj.end() && lab->is_object())
            for (auto& [l, f] : lab->items())
                if (f.is_number_integer()) tl->labels[l] = f.get<int>();
        if (auto act = sj.find("actions"); act != sj.end() && act->is_object()) {
            for (auto& [f, a] : act->items()) {
                // atoi gives 0 for a text that does not start with a number, so such a key is
                // reported along with frames below 1.
                int frame = std::atoi(f.c_str());
                if (frame < 1) {
                    fail(where + ": action on frame \"" + f + "\"");
                    continue;
                }
                if (a.is_string()) tl->actions[frame].push_back(a.get<std::string>());
                if (a.is_array())
                    for (auto& x : a)
                        if (x.is_string()) tl->actions[frame].push_back(x.get<std::string>());
                lastFrame = std::max(lastFrame, frame);
            }
        }
        for (auto& [l, f] : tl->labels) lastFrame = std::max(lastFrame, f);
        // "frames" can lengthen a timeline but not cut it short: keyframes up to 10, a label on 15
        // and "frames" 12 give 15.
        tl->totalFrames = std::max(lastFrame, sj.value("frames", 1));
        // One bad child drops the whole symbol, so no timeline with gaps is stored.
        if (!ok) continue;
        symbols_[name] = Symbol{tl, origin};
    }
    return errors;
}

std::shared_ptr<DisplayObject> Library::makeInstance(const InstanceSpec& spec) {
    if (spec.symbol.rfind(ART_PREFIX, 0) == 0) {
        auto a = art(spec.symbol.substr(5));
        return a ? std::make_shared<Shape>(a) : nullptr;
    }
    if (spec.symbol.rfind(TEXT_PREFIX, 0) == 0) {
        // The loader wrote this number itself after the six characters of the prefix, so it
        // parses.
        size_t i = std::stoul(spec.symbol.substr(6));
        if (i >= texts_.size() || !textFactory_) {
            log("[library] text fields cannot be made yet");
            return nullptr;
        }
        return textFactory_(texts_[i]);
    }
    return create(spec.symbol);
}

std::shared_ptr<DisplayObject> Library::create(const std::string& name) {
    needSymbol(name);
    std::shared_ptr<DisplayObject> obj;
    auto cls = classes_.find(name);
    auto sym = symbols_.find(name);
    // A registered class wins over the plain MovieClip, so a symbol and a class of the same name
    // work together: the class makes the object, the symbol gives it its timeline below.
    if (cls != classes_.end()) {
        obj = cls->second();
    } else if (sym != symbols_.end() || name == "MovieClip") {
        obj = std::make_shared<MovieClip>();
    } else if (name == "Sprite") {
        obj = std::make_shared<Sprite>();
    } else {
        log("[library] no symbol or class named \"" + name + "\"");
        return nullptr;
    }
    if (!obj) return nullptr;
    obj->className = name;
    if (sym != symbols_.end()) {
        if (auto mc = std::dynamic_pointer_cast<MovieClip>(obj)) {
            // The callback holds this library by plain pointer, so the library must outlive any
            // clip that still calls it.
            mc->setTimeline(sym->second.timeline, [this](const InstanceSpec& s) { return makeInstance(s); });
        }
    }
    // Comes last, so construct() runs with className and the timeline already set.
    if (auto lc = std::dynamic_pointer_cast<LibraryClip>(obj)) lc->construct();
    return obj;
}

}  // namespace engine
