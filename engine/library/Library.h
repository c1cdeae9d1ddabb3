#pragma once
// The clip library: symbols described in JSON files (frames, layers of keyframes with child
// instances, SVG leaf art, text fields, labels, frame actions, keyframe motion), and the one
// registry that makes any class by name: the drawn symbol plus, optionally, a game class.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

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

class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads every *.json of the folder (art files are looked up in artDir). Errors name the file
    // and the symbol; they are logged and returned, and the symbol is left out.
    std::vector<std::string> loadFolder(const std::string& libraryDir, const std::string& artDir);
    // Loads one file's text (origin is the name used in errors).
    std::vector<std::string> loadJson(const std::string& text, const std::string& origin,
                                      const std::string& artDir);
    void clear();
    // Whether loading test-parses every SVG (the validator does; the app trusts what the tests passed
    // and only checks that each picture is there and has a viewBox).
    bool probeArt = false;

    bool hasSymbol(const std::string& name) const { return symbols_.count(name) != 0; }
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
    std::shared_ptr<DisplayObject> makeInstance(const InstanceSpec& spec);
};

}  // namespace engine
