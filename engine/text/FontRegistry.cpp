/*
 * Turns font names into faces, opens them through a font library loaded at run time, and draws and
 * measures text with them. A face is an index into files_ plus the styles to imitate; chain()
 * lists the faces to try for a text, and provides() tells whether one has a character. Access to a
 * font file goes through ensureFile(), which waits for the library and opens a small probe font.
 * Sized fonts, coverage, widths and advances are cached under keys built on file indexes, and
 * closeAll() drops them together.
 */
#include "engine/text/FontRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/text/IcuApi.h"

namespace engine {

namespace {

// Counts the sized fonts in fonts_; the probes, one for each usable file, come on top.
constexpr size_t kMaxOpenFonts = 64;
// Applies to widths_ and advances_ separately.
constexpr size_t kMaxCachedWidths = 50000;
// Probes only answer which characters a file has, so this size does not show in any drawing.
constexpr int kProbeSize = 16;
// How every font is hinted (part of the key of a drawing kept on disk).
constexpr int kHinting = TTF_HINTING_LIGHT;
// Font files up to this size are held in memory once opened.
constexpr int64_t kMaxHeldBytes = 4 << 20;
// Fonts with tall stacks of marks report ascents and descents far beyond their usual letters; lines
// are set by what letters need.
constexpr double kMaxAscent = 1.1;
constexpr double kMaxDescent = 0.35;

#ifdef NIMBLETON_GEN_DIR
const char* kDefaultFolder = NIMBLETON_GEN_DIR "/fonts";
#else
const char* kDefaultFolder = "fonts";
#endif

const char* cjkFamily(CjkVariant v) {
    switch (v) {
        case CjkVariant::JP:
            return "NotoSansCJKjp";
        case CjkVariant::KR:
            return "NotoSansCJKkr";
        case CjkVariant::TC:
            return "NotoSansCJKtc";
        case CjkVariant::SC:
            break;
    }
    // SC leaves the switch to arrive here, and so would a value outside the enum.
    return "NotoSansCJKsc";
}

// Faces of the Noto CJK collections, in the order fonts-noto-cjk packs them.
int cjkFace(CjkVariant v) {
    switch (v) {
        case CjkVariant::JP:
            return 0;
        case CjkVariant::KR:
            return 1;
        case CjkVariant::TC:
            return 3;
        case CjkVariant::SC:
            break;
    }
    // The regular and the bold collection are both opened with these indexes, so they must be
    // packed in the same order.
    return 2;
}

// Fallback families after the field's own font. "@CJK" stands for the CJK face of the text's language.
const char* const kFallbacks[] = {
    "NotoSans",         "NotoSansArabic",    "NotoSansHebrew",   "NotoSansThai",     "NotoSansDevanagari",
    "NotoSansBengali",  "NotoSansGurmukhi",  "NotoSansGujarati", "NotoSansTamil",    "NotoSansTelugu",
    "NotoSansKannada",  "NotoSansMalayalam", "NotoSansSinhala",  "NotoSansArmenian", "NotoSansGeorgian",
    "NotoSansEthiopic", "NotoSansKhmer",     "NotoSansLao",      "NotoSansMyanmar",  "@CJK",
    "NotoSansSymbols",  "NotoSansSymbols2",  "NotoSansMath",
};

// Families whose files the build installs only when the machine has them; their absence is not an
// error worth a log line.
bool isOptionalFamily(const std::string& f) {
    // Compared with the family that first registered a file. Quicksand-Bold.ttf is first
    // registered by FontHouse, so its absence goes to the normal log, while that of
    // Quicksand-Regular.ttf is only a debug line.
    static const char* const optional[] = {
        "Quicksand",       "NotoSansBengali",  "NotoSansGurmukhi", "NotoSansGujarati",
        "NotoSansTamil",   "NotoSansTelugu",   "NotoSansKannada",  "NotoSansMalayalam",
        "NotoSansSinhala", "NotoSansEthiopic", "NotoSansKhmer",    "NotoSansLao",
        "NotoSansMyanmar", "NotoSansSymbols",  "NotoSansSymbols2", "NotoSansMath"};
    return std::find(std::begin(optional), std::end(optional), f) != std::end(optional);
}

}  // namespace

FontRegistry::FontRegistry() : FontRegistry(TtfApi::defaultNames()) {}

// Registering only records names and paths; no library or font file is opened here.
FontRegistry::FontRegistry(std::vector<std::string> libraryNames)
    : libraryNames_(std::move(libraryNames)), folder_(kDefaultFolder) {
    registerBuiltins();
}

FontRegistry::~FontRegistry() {
    // Fonts must be closed while the library is still started, so this comes before TTF_Quit.
    closeAll();
    // This registry's start of the library is undone; the load ends first (it may still be starting it).
    if (ttfLoad_ && ttfLoad_->wait()) ttf_->TTF_Quit();
}

// Can be called early to load in the background, and again later: only the first call starts the
// font library's load, so `after` counts for that load in the first call alone.
void FontRegistry::beginLoading(LibraryLoad* after) {
    if (!ttfLoad_) ttfLoad_ = TtfApi::load(*ttf_, libraryNames_, after);
    // ICU next, on the same thread: line breaking needs it when the first text is laid out.
    IcuApi::start(ttfLoad_.get());
}

// The first call blocks until the load has ended. The outcome is then remembered, so a failure is
// logged once and later calls return null at once.
const TtfApi* FontRegistry::ttf() {
    if (!ttfChecked_) {
        beginLoading();
        ttfChecked_ = true;
        ttfOk_ = ttfLoad_->wait();
        if (!ttfOk_)
            log("[text] the font library could not be opened (text is not drawn): " + ttfLoad_->failure());
    }
    return ttfOk_ ? ttf_.get() : nullptr;
}

void FontRegistry::registerBuiltins() {
    // The game's rounded face: one bold weight serves every style.
    registerFont("FontHouse", {"Quicksand-Bold.ttf"}, FontFile{"Quicksand-Bold.ttf"});
    setBoldFace("FontHouse");
    // The bold file already has an entry from FontHouse; both families share that index, and with
    // it one probe and one copy of the bytes.
    registerFont("Quicksand", {"Quicksand-Regular.ttf"}, FontFile{"Quicksand-Bold.ttf"});
    registerFont("NotoSans", {"NotoSans-Regular.ttf"}, FontFile{"NotoSans-Bold.ttf"},
                 FontFile{"NotoSans-Italic.ttf"}, FontFile{"NotoSans-BoldItalic.ttf"});
    for (const char* f :
         {"NotoSansArabic", "NotoSansHebrew", "NotoSansThai", "NotoSansDevanagari", "NotoSansBengali",
          "NotoSansGurmukhi", "NotoSansGujarati", "NotoSansTamil", "NotoSansTelugu", "NotoSansKannada",
          "NotoSansMalayalam", "NotoSansSinhala", "NotoSansArmenian", "NotoSansGeorgian", "NotoSansEthiopic",
          "NotoSansKhmer", "NotoSansLao", "NotoSansMyanmar", "NotoSansSymbols"}) {
        std::string n = f;
        // No italic files are named for these scripts, so faceOf() asks for a made-up slant on the
        // regular or bold file.
        registerFont(n, {n + "-Regular.ttf"}, FontFile{n + "-Bold.ttf"});
    }
    registerFont("NotoSansSymbols2", {"NotoSansSymbols2-Regular.ttf"});
    registerFont("NotoSansMath", {"NotoSansMath-Regular.ttf"});
    for (CjkVariant v : {CjkVariant::SC, CjkVariant::JP, CjkVariant::KR, CjkVariant::TC}) {
        // Four families share two collection files; the face index keeps them apart, as eight
        // entries in files_.
        registerFont(cjkFamily(v), {"NotoSansCJK-Regular.ttc", cjkFace(v)},
                     FontFile{"NotoSansCJK-Bold.ttc", cjkFace(v)});
    }
    // Device font names of the authoring tool, and common names that clip data may carry.
    for (const char* a : {"_sans", "_serif", "_typewriter", "Noto Sans", "sans", "sans-serif", "Arial",
                          "Helvetica", "Verdana", "Tahoma", "Times New Roman", "Times"}) {
        addAlias(a, "NotoSans");
    }
    addAlias("Quicksand Bold", "FontHouse");
    addAlias("NotoSansCJK", "NotoSansCJKsc");
    fallbacks_.assign(std::begin(kFallbacks), std::end(kFallbacks));
}

// Entries of files_ keep their place, so faces and chains made earlier still point at the right
// files. Every TTF_Font pointer handed out before is dead afterwards.
void FontRegistry::closeAll() {
    // Fonts are open only when the library is.
    const TtfApi* api = ttfOk_ ? ttf_.get() : nullptr;
    for (auto& [key, of] : fonts_) {
        if (api) api->TTF_CloseFont(of.font);
    }
    fonts_.clear();
    lru_.clear();
    for (auto& f : files_) {
        if (f.probe && api) api->TTF_CloseFont(f.probe);
        f.probe = nullptr;
        // Comes after the fonts are closed, since they read from these bytes as long as they are
        // open.
        f.bytes.reset();
        // Makes ensureFile() look at the disk again, also for a file that was missing before.
        f.state = File::State::Unknown;
    }
    provides_.clear();
    widths_.clear();
    advances_.clear();
}

void FontRegistry::setFolder(const std::string& dir) {
    // The open fonts, widths and coverage belong to files of the old folder, so they must go
    // before the folder changes.
    closeAll();
    folder_ = dir;
}

// Returns the position of the entry with this path and face, or adds one. Entries are never
// removed, so an id stays valid as long as the registry. The family is noted only for a new entry;
// a later family with the same file does not replace it.
int FontRegistry::fileId(const FontFile& f, const std::string& family) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].src.path == f.path && files_[i].src.faceIndex == f.faceIndex)
            return static_cast<int>(i);
    }
    files_.push_back({f, family, File::State::Unknown, nullptr, nullptr, {}});
    return static_cast<int>(files_.size() - 1);
}

// Registering a known name replaces all its files, but keeps its place in familyOrder_ and its
// boldFace.
void FontRegistry::registerFont(const std::string& name, FontFile regular, std::optional<FontFile> bold,
                                std::optional<FontFile> italic, std::optional<FontFile> boldItalic) {
    Family fam;
    fam.regular = fileId(regular, name);
    if (bold) fam.bold = fileId(*bold, name);
    if (italic) fam.italic = fileId(*italic, name);
    if (boldItalic) fam.boldItalic = fileId(*boldItalic, name);
    auto old = families_.find(name);
    if (old == families_.end())
        familyOrder_.push_back(name);
    else
        fam.boldFace = old->second.boldFace;  // registering the game's face again keeps its weight
    families_[name] = fam;
    aliases_.erase(name);
    // Chains hold faces already resolved, so each change to families, aliases or bold faces has to
    // empty them.
    chains_.clear();
}

void FontRegistry::setBoldFace(const std::string& family, bool bold) {
    auto it = families_.find(family);
    // The family has to be registered first; for an unknown name the call does nothing.
    if (it == families_.end()) return;
    it->second.boldFace = bold;
    chains_.clear();
}

void FontRegistry::addAlias(const std::string& alias, const std::string& family) {
    aliases_[alias] = family;
    chains_.clear();
}

// A registered family wins over an alias of the same name. Only one alias step is followed: an
// alias that points to another alias finds nothing. The target is looked up at each call, so it
// may be registered after its alias.
const FontRegistry::Family* FontRegistry::findFamily(const std::string& name) const {
    auto it = families_.find(name);
    if (it != families_.end()) return &it->second;
    auto a = aliases_.find(name);
    if (a != aliases_.end()) {
        it = families_.find(a->second);
        if (it != families_.end()) return &it->second;
    }
    return nullptr;
}

bool FontRegistry::hasFont(const std::string& name) const { return findFamily(name) != nullptr; }

std::vector<std::string> FontRegistry::fontNames() const { return familyOrder_; }

std::string FontRegistry::fullPath(const FontFile& f) const {
    std::filesystem::path p(f.path);
    if (p.is_absolute() || folder_.empty()) return f.path;
    return (std::filesystem::path(folder_) / p).string();
}

// Settles once whether a file can be used: Unknown becomes Ok or Missing and stays so until
// closeAll(), so a missing file costs one disk check and one log line.
bool FontRegistry::ensureFile(int id) {
    if (id < 0 || id >= static_cast<int>(files_.size())) return false;
    File& f = files_[id];
    if (f.state != File::State::Unknown) return f.state == File::State::Ok;
    // The state stays Unknown here, as a missing library says nothing about the file.
    if (!ttf()) return false;
    std::string path = fullPath(f.src);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        f.state = File::State::Missing;
        std::string line = "[text] Font file missing: " + path + " (font " + f.family + ")";
        if (isOptionalFamily(f.family))
            debugLog(line);
        else
            log(line);
        return false;
    }
    if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
        const Sint64 size = SDL_RWsize(rw);
        // A file of exactly 4194304 bytes is still held. For a larger one, an unknown size or a
        // short read, `bytes` stays null and openFile() goes by the path instead.
        if (size > 0 && size <= kMaxHeldBytes) {
            auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
            if (SDL_RWread(rw, bytes->data(), 1, bytes->size()) == bytes->size()) f.bytes = std::move(bytes);
        }
        SDL_RWclose(rw);
    }
    // Opening the probe is the real test of the file; its failure also gives up the bytes just
    // read.
    f.probe = openFile(f, kProbeSize);
    if (!f.probe) {
        f.bytes.reset();
        f.state = File::State::Missing;
        log("[text] Font file unreadable: " + path + " (font " + f.family + "): " + SDL_GetError());
        return false;
    }
    ++opened_;
    f.state = File::State::Ok;
    return true;
}

TTF_Font* FontRegistry::openFile(const File& f, int px) const {
    // Files are opened only once the library is there (ensureFile).
    const TtfApi& api = *ttf_;
    if (f.bytes) {
        // The stream reads f.bytes in place without copying, so they must outlive the font.
        SDL_RWops* rw = SDL_RWFromConstMem(f.bytes->data(), static_cast<int>(f.bytes->size()));
        // The 1 hands the stream over to the library, which closes it with the font, or at once if
        // opening fails.
        return rw ? api.TTF_OpenFontIndexRW(rw, 1, px, f.src.faceIndex) : nullptr;
    }
    return api.TTF_OpenFontIndex(fullPath(f.src).c_str(), px, f.src.faceIndex);
}

// Takes the nearest real file and marks the styles it lacks for imitation. Bold italic without a
// file of its own prefers the bold file with a made-up slant to the italic one with made-up
// weight. FontHouse names the same file for regular and bold, so its bold text is not thickened a
// second time.
FontRegistry::Face FontRegistry::faceOf(const std::string& family, bool bold, bool italic) const {
    const Family* fam = findFamily(family);
    if (!fam) return {};
    Face face;
    if (bold && italic && fam->boldItalic >= 0) {
        face.file = fam->boldItalic;
    } else if (bold && fam->bold >= 0) {
        face.file = fam->bold;
        face.synthItalic = italic;
    } else if (italic && fam->italic >= 0) {
        face.file = fam->italic;
        face.synthBold = bold;
    } else {
        face.file = fam->regular;
        face.synthBold = bold;
        face.synthItalic = italic;
    }
    return face;
}

// Builds the order in which faces are tried: the family's own face first, then the fallbacks in
// the same style. The result is kept per family, style and CJK variant, and the returned reference
// must not be used after a registration, alias or setBoldFace() empties chains_.
const std::vector<FontRegistry::Face>& FontRegistry::chain(const std::string& family, bool bold, bool italic,
                                                           CjkVariant cjk) {
    // Bold upright FontHouse gives "FontHouse", the 0x1F separator, "b-" and one digit for the
    // variant.
    std::string key = family + '\x1f' + (bold ? 'b' : '-') + (italic ? 'i' : '-') +
                      static_cast<char>('0' + static_cast<int>(cjk));
    auto it = chains_.find(key);
    if (it != chains_.end()) return it->second;

    std::vector<Face> faces;
    auto add = [&](const Face& f) {
        if (f.file < 0) return;
        for (const Face& g : faces) {
            // Compares the file alone, so the first face of a file wins. For NotoSans text the
            // NotoSans fallback is dropped as a repeat.
            if (g.file == f.file) return;
        }
        faces.push_back(f);
    };
    bool fallbackBold = bold;
    if (const Family* fam = findFamily(family)) {
        add(faceOf(family, bold, italic));
        // Regular FontHouse text is drawn with a bold file, so its fallbacks are bold too: a
        // character it lacks is looked for in NotoSans-Bold.ttf next, not in NotoSans-Regular.ttf.
        fallbackBold = bold || fam->boldFace;
    } else if (!unknownLogged_[family]) {
        // Kept apart from chains_, so a name is logged once even when its chain is built again.
        // The chain of an unknown family holds the fallbacks only.
        unknownLogged_[family] = true;
        log("[text] Font \"" + family + "\" is not registered; using " + DEFAULT_FAMILY);
    }
    for (const std::string& fb : fallbacks_)
        add(faceOf(fb == "@CJK" ? cjkFamily(cjk) : fb, fallbackBold, italic));
    return chains_.emplace(key, std::move(faces)).first->second;
}

bool FontRegistry::usable(const Face& face) { return ensureFile(face.file); }

bool FontRegistry::provides(const Face& face, char32_t cp) {
    // File index in the upper half, character in the lower: file 3 with U+0041 gives
    // 0x0000000300000041. The styles are left out because imitating them does not change which
    // characters a file has.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(face.file)) << 32) | cp;
    auto it = provides_.find(key);
    if (it != provides_.end()) return it->second;
    // ensureFile() goes first because it creates the probe. A "no" from an unusable file is cached
    // as well, until closeAll().
    bool has = ensureFile(face.file) && ttf_->TTF_GlyphIsProvided32(files_[face.file].probe, cp) != 0;
    provides_.emplace(key, has);
    return has;
}

// Returns a font ready in size, outline and style, from the cache or newly opened. The cache owns
// it, and a later call may close it to make room, so callers should not keep the pointer across
// calls.
TTF_Font* FontRegistry::font(const Face& face, int px, int outlinePx) {
    if (!ensureFile(face.file)) return nullptr;
    // Done before the key is made, so requests for 3000 and 2048 pixels share one font.
    px = std::clamp(px, 1, 2048);
    FontKey key{face.file, px, std::max(0, outlinePx), face.synthBold, face.synthItalic};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        // Moving the node to the front leaves its iterator valid, so the one stored in the entry
        // need not change.
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second.font;
    }
    const File& f = files_[face.file];
    TTF_Font* font = openFile(f, px);
    if (!font) {
        log("[text] Font file unreadable: " + fullPath(f.src) + " (font " + f.family +
            "): " + SDL_GetError());
        return nullptr;
    }
    ++opened_;
    const TtfApi& api = *ttf_;
    api.TTF_SetFontHinting(font, kHinting);
    int style = (face.synthBold ? TTF_STYLE_BOLD : 0) | (face.synthItalic ? TTF_STYLE_ITALIC : 0);
    if (style) api.TTF_SetFontStyle(font, style);
    if (key.outline > 0) api.TTF_SetFontOutline(font, key.outline);
    // The least recently used font goes first; fonts are cheap to open again.
    while (fonts_.size() >= kMaxOpenFonts && !lru_.empty()) {
        auto old = fonts_.find(lru_.back());
        if (old != fonts_.end()) {
            api.TTF_CloseFont(old->second.font);
            fonts_.erase(old);
        }
        lru_.pop_back();
    }
    lru_.push_front(key);
    // The entry remembers its node in lru_, so the key has to be pushed to the front before
    // begin() is taken.
    fonts_.emplace(key, OpenFont{font, lru_.begin()});
    return font;
}

// Script and direction are settings of the shared font object and not part of its key. They must
// be set before each text is drawn or measured, because the previous user may have left others.
void FontRegistry::prepare(TTF_Font* f, unicode::Script script, bool rtl) {
    ttf_->TTF_SetFontScriptName(f, unicode::scriptTag(script));
    ttf_->TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

TextPicture FontRegistry::drawPicture(const Face& face, int px, int outlinePx, unicode::Script script,
                                      bool rtl, const std::string& utf8, SDL_Color color) {
    if (utf8.empty()) return {};
    // Stays empty without a cache folder or a usable file; the drawing is then not written to
    // disk.
    std::string key;
    if (!pictures_.folder().empty()) key = drawingKey(face, px, outlinePx, script, rtl, utf8, color);
    // A hit saves opening the sized font and shaping the text.
    if (TextPicture kept = pictures_.read(key)) return kept;
    TTF_Font* f = font(face, px, outlinePx);
    if (!f) return {};
    prepare(f, script, rtl);
    SDL_Surface* s = ttf_->TTF_RenderUTF8_Blended(f, utf8.c_str(), color);
    if (s && !key.empty()) pictures_.write(key, s);
    return TextPicture(s);
}

SDL_Surface* FontRegistry::drawText(const Face& face, int px, int outlinePx, unicode::Script script, bool rtl,
                                    const std::string& utf8, SDL_Color color) {
    TextPicture p = drawPicture(face, px, outlinePx, script, rtl, utf8, color);
    return p.argb() ? p.release() : p.toSurface();
}

void FontRegistry::setDiskCache(const std::filesystem::path& folder) { pictures_ = TextPictures(folder); }

// Names everything the pixels depend on, from the file's content to the library versions. A new
// setting that changes the drawing must be added here, or pictures kept from before would still be
// shown.
std::string FontRegistry::drawingKey(const Face& face, int px, int outlinePx, unicode::Script script,
                                     bool rtl, const std::string& utf8, SDL_Color color) {
    if (!ensureFile(face.file)) return {};
    File& f = files_[face.file];
    if (f.identity.empty()) {
        uint64_t h = 0xcbf29ce484222325ull;
        std::error_code ec;
        if (f.bytes) {
            // Eight bytes a step (the file's bytes are hashed once a run).
            const std::vector<uint8_t>& b = *f.bytes;
            size_t i = 0;
            for (uint64_t w; i + 8 <= b.size(); i += 8) {
                // Copying avoids an unaligned read. The word's value follows the machine's byte
                // order, and so does the hash.
                std::memcpy(&w, b.data() + i, 8);
                h = (h ^ w) * 0x100000001b3ull;
            }
            // Takes the rest byte by byte: a file of 21 bytes gives two words, at 0 and 8, and
            // then the five bytes 16 to 20.
            for (; i < b.size(); ++i) h = (h ^ b[i]) * 0x100000001b3ull;
            f.identity = "bytes " + std::to_string(b.size()) + " " + std::to_string(h);
        } else {
            // Too large to hold (and to hash at every start): its path, size and time of change.
            const std::string path = fullPath(f.src);
            auto size = std::filesystem::file_size(path, ec);
            auto when = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
            f.identity = "file " + path + " " + std::to_string(size) + " " + std::to_string(when);
        }
    }
    // Another version of the font library, FreeType or HarfBuzz may draw the same text
    // differently, so all three are part of the key.
    const SDL_version* v = ttf_->TTF_Linked_Version();
    int ft[3] = {0, 0, 0}, hb[3] = {0, 0, 0};
    ttf_->TTF_GetFreeTypeVersion(&ft[0], &ft[1], &ft[2]);
    ttf_->TTF_GetHarfBuzzVersion(&hb[0], &hb[1], &hb[2]);
    std::string key = f.identity;
    // Size and outline are limited just as in font(), so requests that share a font also share a
    // key.
    for (int n : {f.src.faceIndex,
                  std::clamp(px, 1, 2048),
                  std::max(0, outlinePx),
                  int(face.synthBold),
                  int(face.synthItalic),
                  kHinting,
                  int(rtl),
                  int(color.r),
                  int(color.g),
                  int(color.b),
                  int(color.a),
                  int(v->major),
                  int(v->minor),
                  int(v->patch),
                  ft[0],
                  ft[1],
                  ft[2],
                  hb[0],
                  hb[1],
                  hb[2]})
        key += "|" + std::to_string(n);
    key += "|";
    key += unicode::scriptTag(script);
    key += "|";
    // Last, because the text may itself contain the separator.
    key += utf8;
    return key;
}

// The font's own figure, without the limit that metrics() applies. An open font implies a loaded
// library, so ttf_ needs no check.
int FontRegistry::ascent(TTF_Font* f) { return ttf_->TTF_FontAscent(f); }

double FontRegistry::measure(const Face& shown, int px, unicode::Script script, bool rtl,
                             const std::string& utf8) {
    if (utf8.empty()) return 0;
    // A made-up slant leans glyphs over their neighbours without moving them; measuring it would
    // count the lean as width and open gaps after slanted words.
    Face face = shown;
    face.synthItalic = false;
    std::string key;
    key.reserve(utf8.size() + 24);
    // Text "Hi" in Latin script from file 4 at 24 pixels, left to right without made-up bold,
    // gives "4|24-lLatn|Hi".
    key += std::to_string(face.file);
    key += '|';
    key += std::to_string(px);
    key += face.synthBold ? 'b' : '-';
    key += rtl ? 'r' : 'l';
    key += unicode::scriptTag(script);
    key += '|';
    key += utf8;
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    TTF_Font* f = font(face, px);
    // Stays 0 when the font cannot be opened or the text not measured, and that 0 is cached too.
    double w = 0;
    if (f) {
        prepare(f, script, rtl);
        int iw = 0, ih = 0;
        if (ttf_->TTF_SizeUTF8(f, utf8.c_str(), &iw, &ih) == 0) w = iw;
    }
    // A full cache is emptied whole, which needs no record of use; widths are simply measured
    // again.
    if (widths_.size() >= kMaxCachedWidths) widths_.clear();
    widths_.emplace(std::move(key), w);
    return w;
}

// The step of a single glyph, without shaping or kerning, so neither script nor direction is set
// or part of the key.
double FontRegistry::advance(const Face& shown, int px, char32_t cp) {
    Face face = shown;
    face.synthItalic = false;
    // Character from bit 32, file in bits 14 to 31, size in bits 1 to 13, made-up bold in bit 0.
    // U+0041 from file 2 at 24 pixels with made-up bold gives 0x0000004100008031.
    uint64_t key = (static_cast<uint64_t>(cp) << 32) | ((static_cast<uint64_t>(face.file) & 0x3FFFF) << 14) |
                   ((static_cast<uint64_t>(px) & 0x1FFF) << 1) | (face.synthBold ? 1u : 0u);
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    double a = 0;
    if (TTF_Font* f = font(face, px)) {
        int minx, maxx, miny, maxy, adv;
        if (ttf_->TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) a = adv;
    }
    if (advances_.size() >= kMaxCachedWidths) advances_.clear();
    advances_.emplace(key, a);
    return a;
}

FontRegistry::VMetrics FontRegistry::metrics(const Face& face, int px) {
    VMetrics m;
    if (TTF_Font* f = font(face, px)) {
        // At 24 pixels the ascent is held to 27 (26.4 rounded up) and the descent to 9 (8.4
        // rounded up). The library reports descent as a negative number, hence the minus sign.
        m.ascent = std::min<double>(ttf_->TTF_FontAscent(f), std::ceil(kMaxAscent * px));
        m.descent = std::min<double>(-ttf_->TTF_FontDescent(f), std::ceil(kMaxDescent * px));
    } else {
        // Without a font the line still gets a height of px in all, 19.2 above and 4.8 below at 24
        // pixels, so layout can go on.
        m.ascent = 0.8 * px;
        m.descent = 0.2 * px;
    }
    return m;
}

// Only builds a text and opens nothing, so it also works for missing files. With the folder
// "fonts", the regular JP face reads "fonts/NotoSansCJK-Regular.ttc#0".
std::string FontRegistry::describe(const Face& face) const {
    if (face.file < 0 || face.file >= static_cast<int>(files_.size())) return "(none)";
    const File& f = files_[face.file];
    return fullPath(f.src) + "#" + std::to_string(f.src.faceIndex);
}

}  // namespace engine
