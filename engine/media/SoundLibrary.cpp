/*
 * Turns sound names into file paths and keeps the header facts it has read. Names pass
 * isValidName() before they become part of a path, and info() builds on pathOf(), so both follow
 * the same rule.
 */
#include "engine/media/SoundLibrary.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

SoundLibrary::SoundLibrary(std::string folder) : folder_(std::move(folder)) {}

std::string SoundLibrary::defaultFolder() { return std::string(NIMBLETON_GEN_DIR) + "/sounds"; }

bool SoundLibrary::isValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> SoundLibrary::pathOf(const std::string& name) const {
    if (!isValidName(name)) return std::nullopt;
    std::string path = folder_ + "/" + name + ".wav";
    std::error_code ec;
    // With the error_code form, a file system error counts as no such file instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::optional<WavInfo> SoundLibrary::info(const std::string& name) const {
    auto cached = cache_.find(name);
    if (cached != cache_.end()) return cached->second;
    std::optional<WavInfo> result;
    if (auto path = pathOf(name)) {
        std::string error;
        result = readWavInfo(*path, error);
        if (!result) log("[Sound] bad sound file " + *path + ": " + error);
    }
    // Failures are cached too, which keeps a bad file to one log line. A file added or replaced
    // later is not noticed by info(), though pathOf() checks the disk on every call.
    cache_.emplace(name, result);
    return result;
}

std::string printableSoundName(const std::string& name) { return printableForLog(name, 80); }

}  // namespace engine
