#pragma once
// The embedded fonts by name, the fallback chain that finds a font for every script, and the cache of
// opened fonts per (file, face, pixel size, style). Fonts live in one folder (the build installs them
// under the generated folder); a missing file is logged once, naming it, and the chain moves on.
//
// Each registry opens the font library (TtfApi) on a thread, begun when it first needs a font or
// earlier (beginLoading); without the library no font opens (one log line) and text draws as nothing.
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/LibraryLoad.h"
#include "engine/text/TextPictures.h"
#include "engine/text/TtfApi.h"
#include "engine/text/Unicode.h"

namespace engine {

struct FontFile {
    std::string path;   // relative to the font folder, or absolute
    int faceIndex = 0;  // face inside a collection (.ttc)
};

// Which face of the CJK collection serves Han characters: the one of the text's language.
enum class CjkVariant { SC, JP, KR, TC };

class FontRegistry {
public:
    // One face of the chain: a font file and the styles that must be made up because the family
    // has no file for them.
    struct Face {
        int file = -1;
        bool synthBold = false;
        bool synthItalic = false;
        bool operator==(const Face&) const = default;
    };
    // Ascent and descent in pixels at a pixel size, capped so that fonts with tall stacks of marks
    // (Arabic, Thai) do not make their lines much taller than the rest.
    struct VMetrics {
        double ascent = 0, descent = 0;
    };
    FontRegistry();
    // Opens the font library by these names instead of its usual ones (tests).
    explicit FontRegistry(std::vector<std::string> libraryNames);
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // The folder that relative font files are found in (default: the build's generated fonts folder).
    // Changing it closes every open font.
    void setFolder(const std::string& dir);
    const std::string& folder() const { return folder_; }

    // Registers (or replaces) a family. Missing styles are made up from the regular face.
    void registerFont(const std::string& name, FontFile regular, std::optional<FontFile> bold = {},
                      std::optional<FontFile> italic = {}, std::optional<FontFile> boldItalic = {});
    // The family's regular face is a bold one (as the game's rounded face): characters that come
    // from fallbacks are set bold too, so they match.
    void setBoldFace(const std::string& family, bool bold = true);
    // Another name for a family (device font names such as "_sans").
    void addAlias(const std::string& alias, const std::string& family);
    bool hasFont(const std::string& name) const;
    // Names of the registered families, in the order registered (aliases not included).
    std::vector<std::string> fontNames() const;

    // The faces to try for a character in this family and style: the family itself, then the
    // fallbacks. An unknown family is logged once and served by the default family.
    const std::vector<Face>& chain(const std::string& family, bool bold, bool italic, CjkVariant cjk);
    // Whether the face's file has a glyph for the character (false when the file cannot be opened).
    bool provides(const Face& face, char32_t cp);
    // Whether the face's file opens.
    bool usable(const Face& face);
    // The face's font at a pixel size, with an outline in pixels (0: none); nullptr when the file
    // is missing or unreadable.
    TTF_Font* font(const Face& face, int pixelSize, int outlinePx = 0);
    // Prepares a font for shaping a run of this script and direction.
    void prepare(TTF_Font* f, unicode::Script script, bool rtl);
    // The glyphs of a text in the face at a pixel size (with an outline in pixels, 0: none), shaped for
    // the script and direction, drawn in a colour on a new picture the caller frees (null when there is
    // nothing to draw). From the disk when it was drawn so at an earlier start (see setDiskCache).
    SDL_Surface* drawText(const Face& face, int pixelSize, int outlinePx, unicode::Script script, bool rtl,
                          const std::string& utf8, SDL_Color color);
    // The same drawing as a text picture: one read back from the disk stays one colour and its
    // alpha, to be blended as it is.
    TextPicture drawPicture(const Face& face, int pixelSize, int outlinePx, unicode::Script script, bool rtl,
                            const std::string& utf8, SDL_Color color);
    // A font's ascent in pixels, as the font library gives it.
    int ascent(TTF_Font* f);
    // Large drawn texts are kept in this folder between starts (TextPictures); empty (the default):
    // every text is drawn anew.
    void setDiskCache(const std::filesystem::path& folder);
    // Begins opening the font library without waiting, on the thread of `after` once it is done when
    // that load is still going (see LibraryLoad); nothing when the load is begun already.
    void beginLoading(LibraryLoad* after = nullptr);

    // Shaped width in pixels of a text at a pixel size (cached); a made-up slant does not count.
    double measure(const Face& face, int pixelSize, unicode::Script script, bool rtl,
                   const std::string& utf8);
    // Advance of one character alone, in pixels (cached).
    double advance(const Face& face, int pixelSize, char32_t cp);
    VMetrics metrics(const Face& face, int pixelSize);

    // "path#face" of a face, for logs and tests.
    std::string describe(const Face& face) const;
    // Fonts open right now and fonts opened since start (tests, benchmarks).
    size_t openFonts() const { return fonts_.size(); }
    uint64_t fontsOpened() const { return opened_; }

    static constexpr const char* DEFAULT_FAMILY = "NotoSans";

private:
    struct File {
        FontFile src;
        std::string family;
        enum class State { Unknown, Ok, Missing } state = State::Unknown;
        TTF_Font* probe = nullptr;
        // The file's bytes, read once when it is first opened: every size of it then reads glyphs
        // from memory instead of seeking and reading the file for each one. Empty for a file too
        // large to hold (the CJK collections), which is opened by its path.
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        // What names the file's content in the key of a drawing kept on disk (made when first needed).
        std::string identity;
    };
    struct Family {
        int regular = -1, bold = -1, italic = -1, boldItalic = -1;
        bool boldFace = false;
    };
    struct FontKey {
        int file, px, outline;
        bool bold, italic;
        bool operator==(const FontKey&) const = default;
    };
    struct FontKeyHash {
        size_t operator()(const FontKey& k) const {
            return (static_cast<size_t>(k.file) * 1000003u) ^ (static_cast<size_t>(k.px) << 16) ^
                   (static_cast<size_t>(k.outline) << 8) ^ (k.bold ? 1u : 0u) ^ (k.italic ? 2u : 0u);
        }
    };
    struct OpenFont {
        TTF_Font* font;
        std::list<FontKey>::iterator lru;
    };

    int fileId(const FontFile& f, const std::string& family);
    std::string fullPath(const FontFile& f) const;
    bool ensureFile(int id);
    // Opens the file at a pixel size, from its bytes when they are held.
    TTF_Font* openFile(const File& f, int px) const;
    void closeAll();
    Face faceOf(const std::string& family, bool bold, bool italic) const;
    const Family* findFamily(const std::string& name) const;
    void registerBuiltins();
    // The library's functions, waiting for its load; null without the library.
    const TtfApi* ttf();
    // Everything that decides the pixels of a drawing; empty when the face's file does not open.
    std::string drawingKey(const Face& face, int px, int outlinePx, unicode::Script script, bool rtl,
                           const std::string& utf8, SDL_Color color);
    TextPictures pictures_;

    std::vector<std::string> libraryNames_;
    std::unique_ptr<TtfApi> ttf_ = std::make_unique<TtfApi>();
    std::unique_ptr<LibraryLoad> ttfLoad_;  // after the table: the load fills it
    bool ttfChecked_ = false, ttfOk_ = false;
    std::string folder_;
    std::vector<File> files_;
    std::map<std::string, Family> families_;
    std::vector<std::string> familyOrder_;
    std::map<std::string, std::string> aliases_;
    std::vector<std::string> fallbacks_;  // family names after the field's own font
    std::map<std::string, std::vector<Face>> chains_;
    std::map<std::string, bool> unknownLogged_;
    std::unordered_map<FontKey, OpenFont, FontKeyHash> fonts_;
    std::list<FontKey> lru_;
    std::unordered_map<uint64_t, bool> provides_;
    std::unordered_map<std::string, double> widths_;
    std::unordered_map<uint64_t, double> advances_;
    uint64_t opened_ = 0;
};

}  // namespace engine
