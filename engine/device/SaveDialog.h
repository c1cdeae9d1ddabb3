#pragma once
// The system's save dialog: offers bytes to the user as a file under a proposed name; the user
// picks the folder (and may change the name). One thread: the dialog runs outside the frame loop
// (a child process on the desktop) and is polled once a frame, so the game keeps drawing while it
// is open; the answer comes through `done` in a later frame, never inside offer().
//
// Writing: the file is written whole or not at all (a temporary file beside it, flushed, then
// renamed). A cancelled dialog writes nothing. Where the platform has no dialog, the bytes go into
// the user's pictures folder under the proposed name, or the first free "name-N" beside it, so an
// existing file is never replaced; the path is logged.
//
// One offer at a time: an offer while another is open is refused with a log line (done is not
// called). Dropping the handle abandons the offer: an open dialog is closed and nothing is written.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"

namespace engine {

class SaveDialog {
public:
    enum class Outcome { Saved, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::filesystem::path path;  // the file written (Saved only)
        std::string message;         // what went wrong (Failed only)
    };
    using Done = std::function<void(const Result&)>;

    virtual ~SaveDialog();

    // The run's one is engine::run().saveDialog() (see Run::installSaveDialog).

    Subscription offer(std::vector<std::uint8_t> bytes, const std::string& proposedName, Done done);
    bool busy() const { return static_cast<bool>(pending_); }

    // The user's pictures folder: XDG_PICTURES_DIR of the user-dirs file, else ~/Pictures (under
    // the app folders' home, so tests stay in their own folder).
    static std::filesystem::path picturesFolder();
    // Writes the bytes to `path` (replacing it) through a temporary file and a rename.
    static bool writeWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                           std::string& error);
    // Writes the bytes into the folder under `name`, or "stem-2.ext", "stem-3.ext" … when taken; never
    // replaces a file, even one that appears meanwhile. Returns the path written.
    static std::optional<std::filesystem::path> writeNew(const std::filesystem::path& folder,
                                                         const std::string& name,
                                                         const std::vector<std::uint8_t>& bytes,
                                                         std::string& error);

protected:
    // What the platform answers when polled.
    enum class Answer { Waiting, Chosen, Cancelled, NoDialog, Failed };
    // Opens the dialog with a proposed file (a path in a sensible folder).
    virtual void open(const std::filesystem::path& proposed) = 0;
    // Once a frame while open. `chosen` is set with Chosen; `error` with Failed.
    virtual Answer poll(std::filesystem::path& chosen, std::string& error) = 0;
    // Closes an open dialog without an answer.
    virtual void close() = 0;

private:
    struct Pending;
    std::shared_ptr<Pending> pending_;
    void step();
    void finish(const Result& r);
};

// The desktop's own dialog, run as a child process: zenity or kdialog, the first found on PATH
// (or the program given). Without a display or without either program, there is no dialog.
class DesktopSaveDialog : public SaveDialog {
public:
    enum class Kind { Zenity, Kdialog };
    DesktopSaveDialog();
    // A given dialog program that takes the arguments of `kind` (tests).
    DesktopSaveDialog(std::filesystem::path program, Kind kind);
    ~DesktopSaveDialog() override;

protected:
    void open(const std::filesystem::path& proposed) override;
    Answer poll(std::filesystem::path& chosen, std::string& error) override;
    void close() override;

private:
    std::optional<std::filesystem::path> program_;
    Kind kind_ = Kind::Zenity;
    bool explicit_ = false;
    int pid_ = -1;
    int out_ = -1;  // read end of the child's standard output
    std::string answer_;
    bool noDialog_ = false;
    std::string spawnError_;
};

}  // namespace engine
