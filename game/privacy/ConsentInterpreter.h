#pragma once
// Runs the compiled commands of popup scripts: assignments to values of the consent record or to
// properties of elements, conditions, and the static commands, which it hands to its host (goto, the
// consent button). It knows elements only through an ElementTable, so it runs without any display:
// tests give it a table of their own.
//
// Bounds: conditionals nest at most MAX_COMMAND_DEPTH deep (refused when the text is read); the
// commands of one frame take at most MAX_STEPS_PER_FRAME steps. A popup whose per-frame commands use
// up a frame's steps is a runaway: its per-frame pass stops for good, with one log line, until another
// popup is built.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentRecord.h"

namespace nimbleton {

// The elements of the current popup, as the commands reach them.
class ElementTable {
public:
    virtual ~ElementTable() = default;
    // Sets the path on the named element: true when set, false when the path cannot be set, none when
    // there is no element of that name.
    virtual std::optional<bool> setOn(const std::string& element, const PathParts& path,
                                      const ScriptValue& value) = 0;
    // Reads the path on the named element; none when there is no element of that name.
    virtual std::optional<ScriptValue> getFrom(const std::string& element, const PathParts& path) const = 0;

    // The per-frame pass: the elements in table order, each held while its commands run.
    struct FrameEntry {
        std::string element;
        std::shared_ptr<const void> keep;
    };
    virtual std::vector<FrameEntry> frameEntries() const = 0;
    // The element's per-frame commands, or nullptr when it is no longer the entry of its name or has none.
    virtual const std::string* frameCommands(const FrameEntry& entry) const = 0;
    // Changes at every clearing of the popup.
    virtual std::uint64_t serial() const = 0;
};

// What the static commands do beyond the values.
class InterpreterHost {
public:
    virtual ~InterpreterHost() = default;
    virtual void gotoPopup(const std::string& name) = 0;
    virtual void gotoGame() = 0;
    virtual void gotoPrivacy() = 0;
    // Sets the consent button's horizontal scale (a finite number) and gives the scale it has now.
    virtual double consentButton(std::optional<double> scale) = 0;
};

class ConsentInterpreter {
public:
    static constexpr int MAX_COMMAND_DEPTH = 64;
    static constexpr int MAX_STEPS_PER_FRAME = 10000;

    ConsentInterpreter(ConsentRecord& record, ElementTable& elements, InterpreterHost& host);

    // Runs a command list (read once, then taken from the cache).
    void run(const std::string& commands);
    void run(const CommandList& commands);
    ScriptValue evaluate(const ValueExpr& v) const;
    bool holds(const Command& conditional) const;

    // One frame of the per-frame pass over the table.
    void runFrame();
    bool halted() const { return halted_; }
    // A new popup: its per-frame commands run again.
    void resume() { halted_ = false; }
    // Starts a fresh budget (a new script arrives; the frame changes by itself).
    void newBudget();
    // Counts one step; false once this frame's steps are used up.
    bool takeStep();
    std::uint64_t stepsThisFrame() const { return steps_; }

    CommandCache& cache() { return cache_; }
    ConsentRecord& record() { return record_; }

private:
    void runCommand(const Command& c);

    ConsentRecord& record_;
    ElementTable& elements_;
    InterpreterHost& host_;
    CommandCache cache_{MAX_COMMAND_DEPTH};
    std::uint64_t frame_ = UINT64_MAX;
    std::uint64_t steps_ = 0;
    bool exhausted_ = false;
    int depth_ = 0;
    bool inPass_ = false;
    bool halted_ = false;
};

}  // namespace nimbleton
