#pragma once
// Drawn runs of text kept on disk between starts: drawing a large outlined title costs more than a
// start's whole first frame may spend on it, and the same title is drawn at every start.
//
// An entry is named by a hash of its key (everything that decides the pixels: the font file's bytes,
// face, size, outline, styles, script, direction, colour, text, and the font library's version) and
// holds the key itself, so an entry is taken only for exactly that drawing. A damaged or foreign entry
// is refused (one log line), removed and drawn again. The folder is pruned to a size limit.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A drawn run of text: one colour and each pixel's alpha (as the font library draws a run, and as
// such a run is kept on disk), or any ARGB8888 picture.
class TextPicture {
public:
    TextPicture() = default;
    explicit TextPicture(SDL_Surface* argb);  // takes it
    TextPicture(int w, int h, uint32_t rgb, std::unique_ptr<uint8_t[]> bytes, size_t alphaAt);
    ~TextPicture();
    TextPicture(TextPicture&& o) noexcept;
    TextPicture& operator=(TextPicture&& o) noexcept;
    TextPicture(const TextPicture&) = delete;
    TextPicture& operator=(const TextPicture&) = delete;

    explicit operator bool() const { return w_ > 0 && h_ > 0; }
    int width() const { return w_; }
    int height() const { return h_; }
    // The one colour (0xRRGGBB) and row y's alpha bytes; null rows when the picture is ARGB.
    uint32_t colour() const { return rgb_; }
    const uint8_t* alphaRow(int y) const {
        return bytes_ ? bytes_.get() + alphaAt_ + size_t(y) * w_ : nullptr;
    }
    // The ARGB picture, or null when the picture is one colour.
    const SDL_Surface* argb() const { return argb_; }
    // A new ARGB8888 picture of it that the caller frees (null when empty).
    SDL_Surface* toSurface() const;
    // Gives up the ARGB picture to the caller (null when the picture is one colour).
    SDL_Surface* release();

private:
    int w_ = 0, h_ = 0;
    uint32_t rgb_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t alphaAt_ = 0;
    SDL_Surface* argb_ = nullptr;
};

class TextPictures {
public:
    // Entries live in `folder`; an empty folder keeps nothing (every read misses, writes do nothing).
    explicit TextPictures(std::filesystem::path folder = {});
    // Waits for the writes in progress.
    ~TextPictures();
    TextPictures(TextPictures&&) = default;
    TextPictures& operator=(TextPictures&&) = default;

    const std::filesystem::path& folder() const { return folder_; }
    // The drawing of `key`, or an empty picture when there is none.
    TextPicture read(const std::string& key) const;
    // Keeps a drawing of `key` (any 32-bit ARGB picture) for later starts: the picture is copied here,
    // the file is written on a thread of its own.
    void write(const std::string& key, const SDL_Surface* picture);

    // Runs smaller than this many pixels are cheap to draw again and are not kept.
    static constexpr int kMinPixels = 64 * 64;
    // The folder is cut back to three quarters of this once it holds more.
    static constexpr uintmax_t kLimitBytes = 8u << 20;

private:
    std::filesystem::path folder_;
    bool pruned_ = false;  // once a run, after its first write
    uint64_t written_ = 0;
    std::vector<std::future<void>> writes_;
    std::filesystem::path fileOf(const std::string& key) const;
};

}  // namespace engine
