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
#include <string>
#include <vector>

namespace engine {

class TextPictures {
public:
    // Entries live in `folder`; an empty folder keeps nothing (every read misses, writes do nothing).
    explicit TextPictures(std::filesystem::path folder = {});
    // Waits for the writes in progress.
    ~TextPictures();
    TextPictures(TextPictures&&) = default;
    TextPictures& operator=(TextPictures&&) = default;

    const std::filesystem::path& folder() const { return folder_; }
    // The drawing of `key` (a new ARGB8888 picture the caller frees), or null when there is none.
    SDL_Surface* read(const std::string& key) const;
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
