#pragma once
// The app's three folders (storage, documents, home) and the few file operations the app needs on them.
// Paths built from outside data go through safeJoin, so such data never picks a place outside its folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AppFolders {
public:
    enum class Folder { Storage, Documents, Home };

    // Desktop: $XDG_DATA_HOME/nimbleton (else ~/.local/share/nimbleton), the XDG documents folder
    // (else ~/Documents) and $HOME, else the account's home from the user database. An override, when
    // set, wins. With no home, each is an empty path and nothing is read or written (said once in the log).
    // An existing storage folder that is not this user's own, or that others can write into, is refused
    // the same way: it may hold files planted by another account.
    static std::filesystem::path storage();
    static std::filesystem::path documents();
    static std::filesystem::path home();
    static std::filesystem::path folder(Folder which);
    // A folder the XDG user-dirs file names for that home (kind "DOCUMENTS", "PICTURES" ...): its line
    // XDG_<kind>_DIR="$HOME/Sub" or "/absolute", read from $XDG_CONFIG_HOME when `home` is the real
    // $HOME, else from home/.config. None when the file does not name it or the name climbs with "..".
    static std::optional<std::filesystem::path> userDir(const std::filesystem::path& home,
                                                        std::string_view kind);

    // Tests: puts all three folders under one root (root/storage, root/documents, root/home).
    static void overrideRoot(const std::filesystem::path& root);
    static void overrideFolders(const std::filesystem::path& storage, const std::filesystem::path& documents,
                                const std::filesystem::path& home);
    static void clearOverride();
    // Tests: stands in for the user database's answer for this account's home (none: no home).
    static void overrideAccountHome(std::optional<std::filesystem::path> home);
    static void clearAccountHomeOverride();

    // Creates the missing folders of an absolute path, each readable by the user alone (0700).
    static bool makeFolders(const std::filesystem::path& dir);
    // False (said once in the log) for a path that is not absolute: one built on a folder there is not.
    static bool placeable(const std::filesystem::path& path);

    // folder / relative, or none (with a log line) when relative is empty, absolute, or has a ".."
    // component, or holds a NUL character.
    static std::optional<std::filesystem::path> safeJoin(const std::filesystem::path& folder,
                                                         std::string_view relative);
    static std::optional<std::filesystem::path> file(Folder which, std::string_view relative);

    static bool exists(const std::filesystem::path& path);
    static bool isFile(const std::filesystem::path& path);

    // Whole-file reads; none (with a log line when the file exists but cannot be read) otherwise.
    static std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path);
    static std::optional<std::string> readText(const std::filesystem::path& path);

    // Whole-file writes that create missing folders and replace the file atomically (a temporary file
    // beside it, flushed to disk, then renamed), so a crash leaves the old file or the new one, never half.
    // Files are made readable by the user alone (0600), folders 0700.
    static bool writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
    // Writes all of `bytes` to an open file, going on after interrupted and short writes.
    static bool writeAll(int fd, std::span<const std::uint8_t> bytes);
    static bool writeText(const std::filesystem::path& path, std::string_view text);

    static bool remove(const std::filesystem::path& path);
};

}  // namespace engine
