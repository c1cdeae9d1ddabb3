/*
 * Finds the app's folders and reads, writes and removes files on absolute paths. A folder that
 * cannot be used is an empty path; joining a name to it gives a relative path, which placeable()
 * then turns away before a file is touched. Overrides and the record of what was already logged
 * live in the state that run() hands out. Writes go through makeFolders() and writeAll() to a
 * temporary file that is renamed into place.
 */
#include "engine/store/AppFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

struct Override {
    bool active = false;
    fs::path storage, documents, home;
    // The account's home as the user database would give it; set: a test's stand-in for that lookup.
    bool accountHomeSet = false;
    // None together with accountHomeSet means an account without a home, which is why the flag is
    // kept apart.
    std::optional<fs::path> accountHome;
};

// What has been said this run, so a missing or refused folder is logged once, not at every file.
struct Said {
    // The path last refused; a different refused folder is logged anew.
    std::string refused;
    bool noHome = false;
    bool noFolder = false;
};

Override& overrides() { return run().state<Override>(); }
Said& said() { return run().state<Said>(); }

// A variable set to an empty text counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::optional<fs::path> accountHome() {
    if (overrides().accountHomeSet) return overrides().accountHome;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* out = nullptr;
    // The call returns 0 with out null when the user has no entry. The strings of pw lie in buf,
    // so the path is copied out before buf goes.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir &&
        out->pw_dir[0] == '/')
        return fs::path(out->pw_dir);
    return std::nullopt;
}

// $HOME, else the account's home from the user database. Never a shared folder such as the system's
// temporary one: another user could have put files there for the app to trust.
std::optional<fs::path> systemHome() {
    // A relative or empty $HOME is passed over and the user database is asked instead.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return fs::path(h);
    if (auto h = accountHome()) return h;
    if (!said().noHome) {
        said().noHome = true;
        log("[AppFolders] this account has no home folder; nothing is stored this run");
    }
    return std::nullopt;
}

// An existing data folder must be a folder of this user that no one else can write into; anything
// else may hold files planted by another account. A folder that does not exist yet is made 0700.
std::optional<std::string> untrusted(const fs::path& dir) {
    struct stat st {};
    // stat follows links, so for a linked folder the target's owner and mode are judged.
    if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "other users can write into it";
    return std::nullopt;
}

std::string describe(const std::error_code& ec) { return ec.message(); }

// Only has to make name clashes rare; the O_EXCL open in writeBytes() settles those that happen.
unsigned long randomTag() {
    std::random_device rd;
    return (static_cast<unsigned long>(rd()) << 16) ^ rd();
}

}  // namespace

fs::path AppFolders::storage() {
    fs::path dir;
    if (overrides().active) {
        dir = overrides().storage;
    } else {
        auto home = systemHome();
        if (!home) return {};
        fs::path data = envOr("XDG_DATA_HOME", "");
        // The XDG rules ignore a relative setting.
        if (!data.is_absolute()) data = *home / ".local" / "share";
        dir = data / "nimbleton";
    }
    // An overridden storage folder goes through this check too. It runs at every call, so a folder
    // whose mode or owner changes during the run is noticed.
    if (auto why = untrusted(dir)) {
        if (said().refused != dir.string()) {
            said().refused = dir.string();
            log("[AppFolders] the data folder " + dir.string() + " is refused: " + *why +
                "; nothing is stored this run");
        }
        return {};
    }
    return dir;
}

fs::path AppFolders::documents() {
    if (overrides().active) return overrides().documents;
    auto home = systemHome();
    if (!home) return {};
    if (auto d = userDir(*home, "DOCUMENTS")) return *d;
    return *home / "Documents";
}

fs::path AppFolders::home() {
    if (overrides().active) return overrides().home;
    return systemHome().value_or(fs::path());
}

fs::path AppFolders::folder(Folder which) {
    switch (which) {
        case Folder::Storage:
            return storage();
        case Folder::Documents:
            return documents();
        case Folder::Home:
            return home();
    }
    // Reached only by a value outside the enum.
    return storage();
}

// Goes through the file line by line and returns at the first matching line whose value it can use
// or must reject. The file is not run as a shell script: only a leading $HOME is replaced.
std::optional<fs::path> AppFolders::userDir(const fs::path& home, std::string_view kind) {
    // XDG_CONFIG_HOME belongs to the real home; with the app folders moved elsewhere it is not read.
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    const char* envHome = std::getenv("HOME");
    // Compares the path text only, so another spelling of the same folder counts as a different
    // home.
    bool realHome = envHome && fs::path(envHome) == home;
    fs::path config = (realHome && cfg && cfg[0] == '/') ? fs::path(cfg) : home / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_" + std::string(kind) + "_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, so commented-out lines do not match.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            // The value "$HOME/Docs" leaves "/Docs". The leading slashes must go, because joining
            // an absolute path to home would discard home.
            std::string rest = v.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            // Looks for two dots anywhere, so a name such as "a..b" is turned down as well.
            if (rest.find("..") != std::string::npos) return std::nullopt;
            // "$HOME/" alone means the user switched the folder off; the desktop convention is home then.
            return rest.empty() ? home : home / rest;
        }
        if (!v.empty() && v.front() == '/') return fs::path(v);
    }
    return std::nullopt;
}

void AppFolders::overrideRoot(const fs::path& root) {
    overrideFolders(root / "storage", root / "documents", root / "home");
}

void AppFolders::overrideFolders(const fs::path& storage, const fs::path& documents, const fs::path& home) {
    Override& o = overrides();
    o.active = true;
    o.storage = storage;
    o.documents = documents;
    o.home = home;
}

void AppFolders::clearOverride() {
    Override& o = overrides();
    o.active = false;
    o.storage = o.documents = o.home = fs::path();
}

void AppFolders::overrideAccountHome(std::optional<fs::path> home) {
    overrides().accountHomeSet = true;
    overrides().accountHome = std::move(home);
}

void AppFolders::clearAccountHomeOverride() {
    overrides().accountHomeSet = false;
    overrides().accountHome.reset();
}

bool AppFolders::makeFolders(const fs::path& dir) {
    if (dir.empty() || !dir.is_absolute()) return false;
    fs::path at;
    // For "/a/b" this tries "/", "/a" and "/a/b" in turn. Folders that already exist keep their
    // mode.
    for (const auto& part : dir) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
        log("[AppFolders] cannot create folder " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    std::error_code ec;
    // mkdir also reports EEXIST for a plain file, so the loop alone does not prove that dir is a
    // folder.
    if (!fs::is_directory(dir, ec)) {
        log("[AppFolders] cannot create folder " + dir.string() + ": a file is in the way");
        return false;
    }
    return true;
}

bool AppFolders::placeable(const fs::path& path) {
    if (path.is_absolute()) return true;
    if (!said().noFolder) {
        said().noFolder = true;
        log("[AppFolders] no data folder this run: " + path.string() +
            " and other files are neither read nor written");
    }
    return false;
}

// Works on the text of the path alone and does not ask the disk, so the file need not exist.
std::optional<fs::path> AppFolders::safeJoin(const fs::path& folder, std::string_view relative) {
    auto refuse = [&](const char* why) -> std::optional<fs::path> {
        // Cut to 200 bytes, so a long outside name cannot flood the log.
        log("[AppFolders] refused path \"" + std::string(relative.substr(0, 200)) + "\": " + why);
        return std::nullopt;
    };
    if (relative.empty()) return refuse("empty");
    // System calls stop at a NUL, so the file opened would not be the one named here.
    if (relative.find('\0') != std::string_view::npos) return refuse("holds a NUL character");
    fs::path rel{std::string(relative)};
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return refuse("absolute");
    bool any = false;
    for (const auto& part : rel) {
        // Compares whole components: "a/../b" is refused even though it would stay inside, while
        // "a..b" is allowed.
        if (part == "..") return refuse("leaves its folder");
        if (!part.empty() && part != ".") any = true;
    }
    // Catches names such as "." or "./", which mean the folder itself.
    if (!any) return refuse("names no file");
    // Normalizing turns "saves/./a.json" into "saves/a.json"; with no ".." left it cannot climb.
    return folder / rel.lexically_normal();
}

std::optional<fs::path> AppFolders::file(Folder which, std::string_view relative) {
    return safeJoin(folder(which), relative);
}

bool AppFolders::exists(const fs::path& path) {
    // A relative path would be looked up in the working directory, so it counts as absent, here
    // without a log line.
    if (!path.is_absolute()) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

bool AppFolders::isFile(const fs::path& path) {
    if (!path.is_absolute()) return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> AppFolders::readText(const fs::path& path) {
    if (!placeable(path)) return std::nullopt;
    std::error_code ec;
    // A missing file is an ordinary answer and is not logged; folders and devices end here too.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("[AppFolders] cannot open " + path.string() + " for reading");
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        log("[AppFolders] read error in " + path.string());
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> AppFolders::readBytes(const fs::path& path) {
    auto text = readText(path);
    if (!text) return std::nullopt;
    // An empty file gives an empty vector, not none.
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool AppFolders::writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (!placeable(path)) return false;
    fs::path dir = path.parent_path();
    if (!makeFolders(dir)) return false;
    // The process id and a random part keep two writers (or two runs of this process) apart.
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // Placed in the target's own folder because rename replaces a file atomically only within
        // one file system.
        tmp = dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(randomTag()));
        // O_EXCL makes the open fail if the name exists, so no existing file or link is written
        // through.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Only a taken name is worth another try, up to eight in all; any other error would
        // repeat.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        log("[AppFolders] cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno before it is logged.
    int err = errno;
    // A failed close counts as a failed write, but does not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log("[AppFolders] cannot write " + path.string() + ": " + std::strerror(err));
        return false;
    }
    // The rename reaches the disk only when the folder's entry does.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open the folder is not an error: the new file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool AppFolders::writeText(const fs::path& path, std::string_view text) {
    return writeBytes(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool AppFolders::remove(const fs::path& path) {
    if (!placeable(path)) return false;
    std::error_code ec;
    // A path that does not exist gives false without a log line; only a real error is logged.
    bool removed = fs::remove(path, ec);
    if (ec) log("[AppFolders] cannot remove " + path.string() + ": " + describe(ec));
    return removed;
}

bool AppFolders::writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // After 4 of 10 bytes are written, the next round starts at the fifth with 6 left. Empty
        // input never enters the loop and succeeds.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace engine
