/*
 * Keeps the privacy text and the agreement on disk, telling a missing file (empty text) from an
 * unreadable one (no value). An empty main file is the signal that sends readPolicy on to the long
 * file, so writePolicy has to keep the two in step.
 */
#include "game/privacy/PrivacyTextCache.h"

#include "engine/core/Log.h"
#include "engine/store/AppFolders.h"
#include "engine/store/LengthPrefixedFile.h"

namespace nimbleton {

std::filesystem::path PrivacyTextCache::folder() { return engine::AppFolders::storage() / DIRECTORY; }

std::filesystem::path PrivacyTextCache::file(const char* name) { return folder() / name; }

std::optional<std::string> PrivacyTextCache::readText(const std::filesystem::path& path) {
    if (!engine::AppFolders::exists(path)) return std::string();
    return engine::LengthPrefixedFile::read(path);
}

std::optional<std::string> PrivacyTextCache::readPolicy() {
    auto main = readText(file(POLICY_FILE));
    // An unreadable main file ends the search here too; the long file is not tried in its place.
    if (!main || !main->empty()) return main;
    const auto longPath = file(POLICY_LONG_FILE);
    if (!engine::AppFolders::exists(longPath)) return main;
    auto text = engine::AppFolders::readText(longPath);
    if (!text) return std::nullopt;
    if (!engine::LengthPrefixedFile::isValidUtf8(*text)) {
        engine::log("[PrivacyPolicy] the cached privacy text '" + longPath.string() +
                    "' is not UTF-8; it is not used");
        return std::nullopt;
    }
    return text;
}

bool PrivacyTextCache::writePolicy(const std::string& html) {
    const auto mainPath = file(POLICY_FILE);
    const auto longPath = file(POLICY_LONG_FILE);
    // The limit counts bytes, not characters: 40,000 two-byte characters make 80,000 bytes and go
    // to the long file.
    if (html.size() <= engine::LengthPrefixedFile::kMaxBytes) {
        if (!engine::LengthPrefixedFile::write(mainPath, html)) return false;
        // Matters most for an empty html: a long file left behind would then be read as the
        // current text.
        if (engine::AppFolders::exists(longPath)) engine::AppFolders::remove(longPath);
        return true;
    }
    if (!engine::AppFolders::writeText(longPath, html)) {
        engine::log("[PrivacyPolicy] the privacy text of " + std::to_string(html.size()) +
                    " bytes could not be cached in '" + longPath.string() + "'");
        return false;
    }
    // Emptied last; if this fails, a non-empty older main text still wins over the new long file.
    return engine::LengthPrefixedFile::write(mainPath, "");
}

std::optional<std::string> PrivacyTextCache::readAgree() { return readText(file(AGREE_FILE)); }

bool PrivacyTextCache::writeAgree(const std::string& text) {
    return engine::LengthPrefixedFile::write(file(AGREE_FILE), text);
}

}  // namespace nimbleton
