#pragma once
// A popup script and its command texts read once, when they arrive, into a form that runs without
// reading text again: command lists cut into commands, each command's target split into its element
// and property path, right-hand values converted (literals made values, sources split into element and
// path), conditions into their two sides and operator; popups into their elements with their kinds and
// parameters. What the text level gets wrong for the language (a command without "=", a condition
// without an operator, a "[" without its "]") is logged once, when the text is read.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/privacy/PopupScript.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

// A right-hand value or a side of a condition.
struct ValueExpr {
    enum class Kind { Literal, Value, Source };
    Kind kind = Kind::Value;
    ScriptValue literal;  // Literal
    std::string name;     // Value: the value's name; Source: the element's name
    PathParts path;       // Source: the path on the element
    std::string rest;     // Source: the value read when there is no such element
};

struct CommandList;

struct Command {
    enum class Kind { Assign, Save, Goto, Trace, ConsentButton, Conditional };
    Kind kind = Kind::Assign;
    // Assign: the element (empty: a value), the path on it, and the value's name otherwise.
    std::string element;
    PathParts path;
    std::string valueName;
    std::string pathText;  // for log lines
    ValueExpr value;       // Assign, Trace
    std::string arg;       // Goto, Trace: the argument as written
    double number = 0;     // ConsentButton
    // Conditional: left op right, then the body.
    ValueExpr left, right;
    std::string op;
    std::shared_ptr<const CommandList> body;
};

struct CommandList {
    std::vector<Command> commands;
    // Conditionals inside conditionals: how deep this list nests (a list past the limit is refused).
    int depth = 0;
    bool tooDeep = false;
    std::string text;  // the list as written (cut), for log lines
};

// Reads a command list. Nesting deeper than maxDepth is cut there with one log line.
std::shared_ptr<const CommandList> compileCommands(const std::string& text, int maxDepth);
// One right-hand token.
ValueExpr compileValue(const std::string& token);

// The command lists of a run, each text read once. Bounded: a script that makes new texts without end
// (cmd_ values built at run time) starts the cache again instead of growing it.
class CommandCache {
public:
    static constexpr std::size_t MAX_ENTRIES = 4096;
    explicit CommandCache(int maxDepth) : maxDepth_(maxDepth) {}
    std::shared_ptr<const CommandList> get(const std::string& text);
    std::size_t size() const { return lists_.size(); }

private:
    int maxDepth_;
    std::unordered_map<std::string, std::shared_ptr<const CommandList>> lists_;
};

// An element of a popup: its name, its kind prefix and its parameters in order.
struct ElementSpec {
    std::string name;
    std::optional<std::string> prefix;
    struct Param {
        std::string name;
        PathParts path;
        ScriptValue value;  // the value text
    };
    std::vector<Param> params;
};

struct CompiledPopup {
    std::string name;
    std::string body;  // as written, for the popup list
    std::vector<ElementSpec> elements;
};

// A whole script: the head's parameters (onStart read as commands) and the popups of its group.
struct CompiledScript {
    struct HeadParam {
        std::string name;
        PathParts path;
        std::string value;
        std::shared_ptr<const CommandList> commands;  // for onStart
    };
    std::string text;
    std::string groupText;  // from "popup_group" to the end
    std::vector<HeadParam> head;
    std::vector<CompiledPopup> popups;
    bool hasGroup = false;  // the group part has 2 characters or more

    const CompiledPopup* find(const std::string& name) const;
    NamedTexts popupList() const;
};

// Reads a script. At most maxElements elements per popup are kept (one log line for the rest).
std::shared_ptr<const CompiledScript> compileScript(const std::string& text, CommandCache& cache,
                                                    std::size_t maxElements);

}  // namespace nimbleton
