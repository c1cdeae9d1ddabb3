/*
 * Saves a block of bytes as a file the user picks, or under a free name in the pictures folder
 * when no dialog can be shown. offer() opens the dialog and subscribes to the clock tick; step()
 * polls it, writes the file according to the answer and passes the result to the callback. Both
 * ways of writing first fill a temporary file in the target folder and then rename it, so a
 * half-written file does not appear under the final name. The desktop dialog is a zenity or
 * kdialog child process whose standard output is read through a non-blocking pipe.
 */
#include "engine/device/SaveDialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/time/Clock.h"

// Handed to posix_spawn so that the dialog inherits the environment, including the display
// variables.
extern char** environ;

namespace engine {

namespace fs = std::filesystem;

namespace {

// A dialog's answer longer than this is not a path.
constexpr std::size_t kMaxAnswer = 16384;
// How many "name-N" the fallback tries before it gives up.
constexpr int kMaxNumbered = 9999;

bool plainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // count as control characters.
    for (char c : name)
        if (c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// A flushed temporary file in the folder holding the bytes; its path, or none with `error`.
std::optional<fs::path> writeTemporary(const fs::path& folder, const std::string& name,
                                       const std::vector<std::uint8_t>& bytes, std::string& error) {
    // The temporary file sits in the target folder because a rename cannot cross file systems.
    // mkstemp replaces the six X in place, hence the writable, terminated copy below.
    std::string templ = (folder / ("." + name + ".XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) {
        error = "cannot write in " + folder.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    fs::path tmp(buf.data());
    // mkstemp creates the file readable by its owner only; 0644 lets others read it too. The chain
    // stops at the first failure, so errno belongs to that step, and the sync puts the bytes on
    // disk before the file gets its final name.
    bool ok = ::fchmod(fd, 0644) == 0 && AppFolders::writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    // close() can still report a failed write. Its error is used only when no earlier one was
    // recorded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return tmp;
}

// Renames without replacing: false with EEXIST when the target exists.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other failures return with errno untouched, because writeNew() reads it to tell a taken name
    // from a real error.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name just as well.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    // After the link both names meant the same file; removing the old one completes the move.
    return true;
}

// The number goes before the last extension: "picture.jpg" stays as it is for 1 and becomes
// "picture-2.jpg" for 2.
std::string numbered(const std::string& name, int n) {
    if (n == 1) return name;
    fs::path p(name);
    return p.stem().string() + "-" + std::to_string(n) + p.extension().string();
}

}  // namespace

struct SaveDialog::Pending {
    std::vector<std::uint8_t> bytes;
    // Needed again only when there is no dialog and writeNew() has to name the file itself.
    std::string name;
    Done done;
    Subscription tick;
};

SaveDialog::~SaveDialog() = default;

fs::path SaveDialog::picturesFolder() {
    fs::path home = AppFolders::home();
    return AppFolders::userDir(home, "PICTURES").value_or(home / "Pictures");
}

// Writes to an absolute path and replaces a file already there. The folder must exist; it is not
// created here.
bool SaveDialog::writeWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                            std::string& error) {
    fs::path folder = path.parent_path();
    std::string name = path.filename().string();
    if (!path.is_absolute() || !plainName(name)) {
        error = "not a file path: " + printableForLog(path.string(), 200);
        return false;
    }
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // folder, and the write then reports the trouble.
    if (fs::is_directory(path, ec)) {
        error = "a folder has that name: " + path.string();
        return false;
    }
    auto tmp = writeTemporary(folder, name, bytes, error);
    if (!tmp) return false;
    // The rename swaps the file in one step, so a reader finds either the old contents or the new
    // ones.
    if (::rename(tmp->c_str(), path.c_str()) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::unlink(tmp->c_str());
        return false;
    }
    return true;
}

// Never replaces a file: it tries the name, then "name-2", "name-3" and so on until one is free.
// `error` must come in empty, since an empty one after the loop is taken to mean that every number
// was used.
std::optional<fs::path> SaveDialog::writeNew(const fs::path& folder, const std::string& name,
                                             const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (!plainName(name)) {
        error = "not a file name: " + printableForLog(name, 100);
        return std::nullopt;
    }
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up as a
    // failure of the temporary file.
    fs::create_directories(folder, ec);
    auto tmp = writeTemporary(folder, name, bytes, error);
    if (!tmp) return std::nullopt;
    for (int n = 1; n <= kMaxNumbered; ++n) {
        fs::path target = folder / numbered(name, n);
        if (renameNoReplace(*tmp, target)) return target;
        // Only a taken name is worth another number; any other error would come back for each of
        // them.
        if (errno != EEXIST) {
            error = "cannot write " + target.string() + ": " + std::strerror(errno);
            break;
        }
    }
    if (error.empty()) error = "no free name for " + name + " in " + folder.string();
    ::unlink(tmp->c_str());
    return std::nullopt;
}

Subscription SaveDialog::offer(std::vector<std::uint8_t> bytes, const std::string& proposedName, Done done) {
    if (pending_) {
        log("[SaveDialog] a save dialog is open already; this offer is ignored");
        return {};
    }
    // The name is joined to the pictures folder, so a slash or ".." could lead out of it. A
    // refused offer returns an empty handle and `done` is not called.
    if (!plainName(proposedName)) {
        log("[SaveDialog] refused a proposed name that is not a plain file name: " +
            printableForLog(proposedName, 100));
        return {};
    }
    auto p = std::make_shared<Pending>();
    p->bytes = std::move(bytes);
    p->name = proposedName;
    p->done = std::move(done);
    pending_ = p;
    // Opened before the tick is subscribed, so step() does not poll a dialog that was never
    // started.
    open(picturesFolder() / proposedName);
    p->tick = run().clock().tick([this] { step(); });
    std::weak_ptr<Pending> weak = p;
    return Subscription([this, weak] {
        // The dialog outlives its offer's handle only while the offer is pending; otherwise the
        // weak pointer is empty and `this` is not touched.
        auto live = weak.lock();
        if (!live || live != pending_) return;
        close();
        pending_.reset();
    });
}

void SaveDialog::step() {
    if (!pending_) return;
    fs::path chosen;
    std::string error;
    Answer a = poll(chosen, error);
    Result r;
    switch (a) {
        case Answer::Waiting:
            // The offer stays pending and the next tick asks again.
            return;
        case Answer::Chosen:
            // The user picked this path, so a file already there is replaced. Without a dialog
            // nobody could be asked, which is why that case goes through writeNew() instead.
            if (writeWhole(chosen, pending_->bytes, error)) {
                r.outcome = Outcome::Saved;
                r.path = chosen;
                log("[SaveDialog] saved " + chosen.string());
            } else {
                r.message = error;
            }
            break;
        case Answer::Cancelled:
            r.outcome = Outcome::Cancelled;
            log("[SaveDialog] cancelled");
            break;
        case Answer::NoDialog:
            if (auto path = writeNew(picturesFolder(), pending_->name, pending_->bytes, error)) {
                r.outcome = Outcome::Saved;
                r.path = *path;
                log("[SaveDialog] no save dialog here; saved " + path->string());
            } else {
                r.message = error;
            }
            break;
        case Answer::Failed:
            r.message = error.empty() ? "the save dialog failed" : error;
            break;
    }
    if (r.outcome == Outcome::Failed) log("[SaveDialog] not saved: " + r.message);
    finish(r);
}

void SaveDialog::finish(const Result& r) {
    // Taken out first: done may offer again.
    Done done = std::move(pending_->done);
    pending_.reset();
    if (done) done(r);
}

// ---- the desktop dialog

namespace {

std::optional<fs::path> onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string all(path);
    std::size_t start = 0;
    // For "/usr/bin:/bin" the entries start at 0 and 9; after the second, start is 14, past the
    // size of 13, and the loop ends.
    while (start <= all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        // Empty and relative entries are skipped, so no program is picked up from the current
        // folder.
        if (!dir.empty() && dir.front() == '/') {
            fs::path candidate = fs::path(dir) / program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

}  // namespace

DesktopSaveDialog::DesktopSaveDialog() {
    // zenity is preferred. If neither program is found, program_ stays empty and open() reports
    // that there is no dialog.
    if (auto z = onPath("zenity")) {
        program_ = *z;
        kind_ = Kind::Zenity;
    } else if (auto k = onPath("kdialog")) {
        program_ = *k;
        kind_ = Kind::Kdialog;
    }
}

// A program given by the caller is started without the check for a display.
DesktopSaveDialog::DesktopSaveDialog(fs::path program, Kind kind)
    : program_(std::move(program)), kind_(kind), explicit_(true) {}

// Closed here because a base destructor can no longer reach this class's close().
DesktopSaveDialog::~DesktopSaveDialog() { close(); }

void DesktopSaveDialog::open(const fs::path& proposed) {
    answer_.clear();
    spawnError_.clear();
    noDialog_ = !program_ || (!explicit_ && !haveDisplay());
    if (noDialog_) return;
    std::vector<std::string> args{program_->string()};
    if (kind_ == Kind::Zenity) {
        args.insert(args.end(),
                    {"--file-selection", "--save", "--confirm-overwrite", "--title=Save the picture",
                     "--file-filter=JPEG pictures | *.jpg *.jpeg", "--filename=" + proposed.string()});
    } else {
        args.insert(args.end(), {"--title", "Save the picture", "--getsavefilename", proposed.string(),
                                 "*.jpg *.jpeg|JPEG pictures"});
    }
    // The pointers lead into the strings of `args`, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, apart from the copy that adddup2 places
    // on its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        spawnError_ = std::string("cannot start the save dialog: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // No shell: the proposed path is one argument, whatever it holds.
    int rc = ::posix_spawn(&pid, program_->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns its error instead of setting errno. A program that cannot be started
    // counts as no dialog, so the picture still goes to the pictures folder.
    if (rc != 0) {
        ::close(fds[0]);
        log("[SaveDialog] cannot start " + program_->string() + ": " + std::strerror(rc));
        noDialog_ = true;
        return;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The read end was made non-blocking above, so poll() does not hold up a frame while the user
    // is choosing.
    pid_ = pid;
    out_ = fds[0];
}

SaveDialog::Answer DesktopSaveDialog::poll(fs::path& chosen, std::string& error) {
    if (noDialog_) return Answer::NoDialog;
    if (!spawnError_.empty()) {
        error = spawnError_;
        return Answer::Failed;
    }
    // Also reached when polled again after an answer, since the pid is cleared once the child has
    // been collected.
    if (pid_ < 0) {
        error = "the save dialog is not open";
        return Answer::Failed;
    }
    char buf[4096];
    // Emptied on each poll so that the child cannot get stuck on a full pipe. The loop ends at end
    // of file or when nothing is waiting.
    for (;;) {
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0) {
            // A runaway answer is cut off; it cannot be a path then.
            if (answer_.size() < kMaxAnswer + 1)
                answer_.append(buf, std::min<std::size_t>(n, kMaxAnswer + 1));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    int status = 0;
    // WNOHANG returns 0 while the dialog is still open.
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return Answer::Waiting;
    // Whatever is still in the pipe belongs to the answer.
    for (;;) {
        // The child may have written between the last read and its exit. Data beyond the limit is
        // read and dropped.
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0 && answer_.size() < kMaxAnswer + 1)
            answer_.append(buf, std::min<std::size_t>(n, kMaxAnswer + 1));
        else if (!(n < 0 && errno == EINTR) && n <= 0)
            break;
    }
    ::close(out_);
    out_ = -1;
    pid_ = -1;
    if (r < 0) {
        error = std::string("the save dialog was lost: ") + std::strerror(errno);
        return Answer::Failed;
    }
    if (!WIFEXITED(status)) {
        error = "the save dialog ended abnormally";
        return Answer::Failed;
    }
    int code = WEXITSTATUS(status);
    // Both programs exit with 1 when the user cancels.
    if (code == 1) return Answer::Cancelled;
    if (code != 0) {
        error = "the save dialog ended with status " + std::to_string(code);
        return Answer::Failed;
    }
    // The path is the first line; without a newline the whole answer is taken.
    std::string line = answer_.substr(0, answer_.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return Answer::Cancelled;
    if (answer_.size() > kMaxAnswer || line.front() != '/') {
        error = "the save dialog answered no file path: " + printableForLog(line, 200);
        return Answer::Failed;
    }
    chosen = fs::path(line);
    return Answer::Chosen;
}

void DesktopSaveDialog::close() {
    // SIGKILL cannot be ignored, so the blocking wait that follows is short; it collects the child
    // and leaves no zombie. Both members go back to -1, so a second call does nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

}  // namespace engine
