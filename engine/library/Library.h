#pragma once
// The clip library: symbols described in JSON files (frames, layers of keyframes with child
// instances, SVG leaf art, text fields, labels, frame actions, keyframe motion), and the one
// registry that makes any class by name: the drawn symbol plus, optionally, a game class.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Timeline.h"
#include "engine/display/VectorArt.h"

namespace engine {

// A game class made by name. construct() runs after the drawn children exist (the place for what
// a constructor of a drawn class would do).
class LibraryClip : public MovieClip {
public:
    virtual void construct() {}
};

// A library folder's files read, and looked through for the names they hold, on a thread of their
// own: begun at the very start of a process (before any library is opened at run time, which would
// hold the thread's start), for the loadFolder() of the same folder that comes next.
class LibraryFolderRead {
public:
    explicit LibraryFolderRead(std::string dir);
    ~LibraryFolderRead();
    LibraryFolderRead(const LibraryFolderRead&) = delete;
    LibraryFolderRead& operator=(const LibraryFolderRead&) = delete;
    const std::string& dir() const { return dir_; }

    struct FileRead {
        std::string path, text;
        std::vector<std::string> symbols, arts;
        bool ok = false, named = false;
    };
    // Waits for the thread; false when the folder could not be listed.
    bool wait(std::vector<FileRead>& files);

private:
    std::string dir_;
    std::vector<FileRead> files_;
    bool listed_ = false;
    std::thread thread_;
};

class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the *.json files of the folder (art files are looked up in artDir). Errors name the file
    // and the symbol; they are logged and returned, and the symbol is left out. With loadOnDemand
    // (the default) a file is only looked through for the names it holds, and read whole when one of
    // its symbols or pictures is first needed; its errors are logged then.
    std::vector<std::string> loadFolder(const std::string& libraryDir, const std::string& artDir);
    bool loadOnDemand = true;
    // The next loadFolder() of that folder takes its files from this read.
    void useFolderRead(std::unique_ptr<LibraryFolderRead> read) { folderRead_ = std::move(read); }
    // Whether a file of the folder has been read whole (by its name, as in errors).
    bool fileLoaded(const std::string& fileName) const;
    // Loads one file's text (origin is the name used in errors).
    std::vector<std::string> loadJson(const std::string& text, const std::string& origin,
                                      const std::string& artDir);
    void clear();
    // Whether loading test-parses every SVG (the validator does; the app trusts what the tests passed
    // and only checks that each picture is there and has a viewBox).
    bool probeArt = false;

    bool hasSymbol(const std::string& name) const {
        return symbols_.count(name) != 0 || fileOfSymbol_.count(name) != 0;
    }
    std::vector<std::string> symbolNames() const;
    std::shared_ptr<const Timeline> timeline(const std::string& name) const;

    // Registers a game class under a class name (usually the name of its drawn symbol).
    using ClassFactory = std::function<std::shared_ptr<DisplayObject>()>;
    void registerClass(const std::string& name, ClassFactory f);
    template <class T>
    void registerClass(const std::string& name) {
        registerClass(name, [] { return std::make_shared<T>(); });
    }
    bool hasClass(const std::string& name) const { return classes_.count(name) != 0; }

    // Makes a class by name: the game class with its drawn symbol, the drawn symbol alone, or the
    // game class alone. Unknown names give nullptr and a log line.
    std::shared_ptr<DisplayObject> create(const std::string& name);
    template <class T>
    std::shared_ptr<T> createAs(const std::string& name) {
        return std::dynamic_pointer_cast<T>(create(name));
    }

    // How text field children are made (the text layer installs it).
    using TextFactory = std::function<std::shared_ptr<DisplayObject>(const nlohmann::json& spec)>;
    void setTextFactory(TextFactory f) { textFactory_ = std::move(f); }

    VectorArtPtr art(const std::string& id) const;
    // Makes the art of a symbol and of the symbols it holds, at the scales they are drawn at, ahead
    // of the symbol's first showing: a slice of at most about prepareBudgetMs each frame (bands of
    // rows of a large picture), earlier calls first, so that showing a new screen does not stall.
    // The screen flow calls it when it knows what comes next. Unknown names are ignored.
    void prepare(const std::string& name);
    // As prepare(), for a symbol on screen already (the first screen of a start): its large pictures
    // that are not in the disk cache are drawn as nothing until made (at most `hideFrames` frames),
    // so the first frame shows what is ready instead of waiting for them. Says whether one is hidden.
    bool prepareShown(const std::string& name, uint64_t hideFrames = 90);
    // Whether a picture hidden by prepareShown() still waits to be made.
    bool hiding() const;
    double prepareBudgetMs = 8;
    // Whether art is still waiting to be made; one slice of that work (the per-frame call).
    bool preparing() const { return !prepareQueue_.empty() || !prepareLater_.empty(); }
    void prepareSlice(double budgetMs);
    // Making pictures ahead shares one budget a frame (prepareBudgetMs) between the library's own
    // work and other makers (a popup making its pictures before its first drawing): what is left of
    // this frame's budget, and the time a maker spent. A maker whose pictures are wanted sooner than
    // the next screen's calls yieldPreparing(): the library makes none in this frame (if it has not
    // yet) nor the next.
    double prepareTimeLeft();
    void spentPreparing(double ms);
    void yieldPreparing();
    // Lets go of art pictures not drawn since frame `before` (see VectorArt::releaseIdle).
    void releaseIdleArt(uint64_t before);

private:
    struct Symbol {
        std::shared_ptr<Timeline> timeline;
        std::string origin;
    };
    std::map<std::string, Symbol> symbols_;
    std::map<std::string, ClassFactory> classes_;
    std::map<std::string, VectorArtPtr> art_;
    std::vector<nlohmann::json> texts_;
    TextFactory textFactory_;
    struct PrepareJob {
        std::weak_ptr<VectorArt> art;
        int step;
        bool hidden = false;
    };
    // Queues the art of a symbol; with hideFrames, hides what would be made in bands (see above).
    bool queueArt(const std::string& name, uint64_t hideFrames);
    void subscribePrepare();
    std::vector<PrepareJob> prepareQueue_;
    std::vector<std::string> prepareLater_;  // symbols whose art is looked up in the next slice
    std::vector<PrepareJob> hiddenArt_;      // pictures prepareShown() hid, until they show
    uint64_t restFrame_ = ~uint64_t(0);      // a frame without a slice (a hidden picture shows in it)
    uint64_t yieldUntil_ = 0;                // the library makes nothing up to this frame (others do)
    bool yielded_ = false;
    uint64_t spentFrame_ = ~uint64_t(0);  // the frame spentMs_ counts for
    double spentMs_ = 0;
    // Files known by the names they hold, read whole on first need.
    struct File {
        std::string name, text;
        bool loaded = false;
    };
    std::vector<File> files_;
    std::unique_ptr<LibraryFolderRead> folderRead_;
    std::map<std::string, size_t> fileOfSymbol_, fileOfArt_;
    std::string artDir_;
    // Reads the file that holds a symbol (or a picture) if it is not read yet.
    void needSymbol(const std::string& name);
    void needArt(const std::string& id);
    std::vector<std::string> loadFile(size_t index);
    std::vector<std::string> checkReferences(const std::string& origin);
    Subscription prepareTick_;
    void collectArt(const std::string& name, double scale, int depth,
                    std::set<std::pair<std::string, int>>& seen);
    std::shared_ptr<DisplayObject> makeInstance(const InstanceSpec& spec);
};

}  // namespace engine
