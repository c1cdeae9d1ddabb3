/*
 * Turns script text into structures that the interpreter can run without parsing. compileScript
 * cuts the text into head and popup group, and sends onStart through the CommandCache, which calls
 * compileCommands for a text it does not hold. There compileListInto splits a list, compileItem
 * tells conditionals from plain commands, and compileSimple builds the latter; a conditional's
 * body goes back into compileListInto. Nesting past the limit sets tooDeep, which in the end
 * empties the whole list. Names of values and elements stay unresolved until a command runs.
 */
#include "game/privacy/CompiledScript.h"

#include "engine/core/Log.h"
#include "game/privacy/ConsentLog.h"

namespace nimbleton {

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Command texts in log lines are cut and made one line, so a hostile script can neither flood the log
// nor forge lines of its own.
std::string shortText(const std::string& s) { return engine::printableForLog(s, 120); }

void logDiag(const std::string& what, const std::string& text) {
    consentLog(std::string(kLogPrefix) + what + shortText(text));
}

// Declared early because the recursion is mutual: compileItem reads a conditional's body through
// it, and it reads single items through compileItem.
void compileListInto(const std::string& text, int depth, int maxDepth, CommandList& out);

void compileSimple(const std::string& text, CommandList& out) {
    if (text.empty()) return;
    // Every command needs a '=', even save, whose right side is ignored.
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        logDiag("doResult: a command without '=': ", text);
        return;
    }
    Tokens t = tokensAround(text, eq, 1);
    Command c;
    if (t.left == "save") {
        c.kind = Command::Kind::Save;
    } else if (t.left == "goto") {
        c.kind = Command::Kind::Goto;
        c.arg = t.right;
    } else if (t.left == "tr") {
        c.kind = Command::Kind::Trace;
        c.arg = t.right;
        c.value = compileValue(t.right);
    } else if (t.left == "btnMainConsent") {
        c.kind = Command::Kind::ConsentButton;
        // The interpreter passes a number that is not finite to the host as no value.
        c.number = textToNumber(t.right);
    } else {
        c.kind = Command::Kind::Assign;
        c.pathText = t.left;
        c.valueName = t.left;
        // For "box.x=5" the element is "box" and the value name and path come from "x". The value
        // name is kept because the interpreter writes to that value in the record when there is no
        // element "box". Without a dot, element stays empty and the record is written directly.
        const auto dot = t.left.find('.');
        if (dot != std::string::npos) {
            c.element = t.left.substr(0, dot);
            c.valueName = t.left.substr(dot + 1);
            c.path = splitPath(c.valueName);
        }
        c.value = compileValue(t.right);
    }
    out.commands.push_back(std::move(c));
}

void compileItem(const std::string& text, int depth, int maxDepth, CommandList& out) {
    if (text.empty()) return;
    auto group = subFromBrace(text, '[', ']');
    if (!group) {
        compileSimple(text, out);
        return;
    }
    if (text.find("if") == std::string::npos) {
        // A bracket group without "if": only its first assignment counts.
        compileSimple(*group, out);
        return;
    }
    auto condition = subFromBrace(text, '(', ')');
    if (!condition) {
        logDiag("parseCmd: a conditional without its (condition): ", text);
        return;
    }
    auto op = findConditionOp(*condition);
    if (!op) {
        consentLog(std::string(kLogPrefix) + "checkCondition: no operator in (" + shortText(*condition) +
                   "); it does not hold");
        return;
    }
    // The operator's length is passed so that both characters of a two-character one are skipped:
    // "n>=16" gives "n" and "16", a named value and a literal.
    Tokens t = tokensAround(*condition, op->pos, op->op.size());
    Command c;
    c.kind = Command::Kind::Conditional;
    c.op = op->op;
    c.left = compileValue(t.left);
    c.right = compileValue(t.right);
    // The body is a list of its own with its own tooDeep flag, so a refusal inside it does not
    // show on the outer list.
    auto body = std::make_shared<CommandList>();
    body->depth = depth + 1;
    body->text = shortText(*group);
    compileListInto(*group, depth + 1, maxDepth, *body);
    c.body = std::move(body);
    out.commands.push_back(std::move(c));
}

void compileListInto(const std::string& text, int depth, int maxDepth, CommandList& out) {
    // Splitting a list costs a level as well as entering a body. With two items, one of them a
    // conditional holding a single command, the list is level 0, the items level 1 and the body
    // level 2, so maxDepth must be at least 3.
    if (depth >= maxDepth) {
        if (!out.tooDeep) logDiag("parseCmdList: commands nest too deep; skipped: ", text);
        out.tooDeep = true;
        out.commands.clear();
        return;
    }
    CmdSplit split = splitCmdList(text);
    if (split.unclosedBracket) logDiag("parseCmdList: '[' without ']'; the rest is skipped: ", text);
    if (split.items.empty()) return;
    // The recursion ends here: a single item is compiled instead of being split again.
    if (split.items.size() == 1) {
        compileItem(text, depth, maxDepth, out);
        return;
    }
    // Each item is read one level deeper, straight into this list (an item that nests too deep clears
    // it, and then the whole list runs nothing).
    out.commands.reserve(out.commands.size() + split.items.size());
    for (const auto& item : split.items) {
        compileListInto(item, depth + 1, maxDepth, out);
        if (out.tooDeep) {
            out.commands.clear();
            return;
        }
    }
}

// A list whose nested part was refused runs nothing at all, as the old interpreter's first refused level
// took the whole remaining run with it.
bool anyTooDeep(const CommandList& l) {
    if (l.tooDeep) return true;
    for (const auto& c : l.commands) {
        if (c.body && anyTooDeep(*c.body)) return true;
    }
    return false;
}

}  // namespace

ValueExpr compileValue(const std::string& token) {
    ValueExpr v;
    // The order of the tests decides the meaning. Numbers come before the search for a dot, so
    // "0.5" is a number and not path "5" on element "0"; likewise "str_a.b" is the text "a.b".
    if (token == "true" || token == "false") {
        v.kind = ValueExpr::Kind::Literal;
        v.literal = ScriptValue::ofBool(token == "true");
    } else if (!token.empty() && (isDigit(token[0]) || token[0] == '.')) {
        v.kind = ValueExpr::Kind::Literal;
        v.literal = ScriptValue::ofNumber(textToNumber(token));
    } else if (startsWith(token, "str_")) {
        v.kind = ValueExpr::Kind::Literal;
        v.literal = ScriptValue::ofText(token.substr(4));
    } else if (startsWith(token, "cmd_")) {
        v.kind = ValueExpr::Kind::Literal;
        // The added ';' ends the command, so the stored text can be run as a command list later.
        v.literal = ScriptValue::ofText(token.substr(4) + ";");
    } else if (auto dot = token.find('.'); dot != std::string::npos) {
        v.kind = ValueExpr::Kind::Source;
        v.name = token.substr(0, dot);
        // For "box.x" this is "x", the value read from the record if no element "box" exists.
        v.rest = token.substr(dot + 1);
        v.path = splitPath(v.rest);
    } else {
        v.kind = ValueExpr::Kind::Value;
        v.name = token;
    }
    return v;
}

std::shared_ptr<const CommandList> compileCommands(const std::string& text, int maxDepth) {
    auto list = std::make_shared<CommandList>();
    list->text = shortText(text);
    compileListInto(text, 0, maxDepth, *list);
    // Looks through all nested bodies, since a flag deep inside must stop the outer commands too.
    if (anyTooDeep(*list)) {
        list->commands.clear();
        list->tooDeep = true;
    }
    return list;
}

std::shared_ptr<const CommandList> CommandCache::get(const std::string& text) {
    // The text alone is enough as key because maxDepth_ is fixed for the life of the cache.
    if (auto it = lists_.find(text); it != lists_.end()) return it->second;
    // Clearing does not pull a list away from whoever is running it: callers hold a shared
    // pointer, so a list stays valid even if its own commands fill the cache.
    if (lists_.size() >= MAX_ENTRIES) lists_.clear();
    auto list = compileCommands(text, maxDepth_);
    lists_.emplace(text, list);
    return list;
}

// With duplicate names the first popup wins. The pointer refers into popups and is valid only as
// long as this script.
const CompiledPopup* CompiledScript::find(const std::string& name) const {
    for (const auto& p : popups) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

NamedTexts CompiledScript::popupList() const {
    NamedTexts out;
    out.reserve(popups.size());
    for (const auto& p : popups) out.emplace_back(p.name, p.body);
    return out;
}

std::shared_ptr<const CompiledScript> compileScript(const std::string& text, CommandCache& cache,
                                                    std::size_t maxElements) {
    auto s = std::make_shared<CompiledScript>();
    s->text = text;
    const auto cut = text.find("popup_group");
    // Without a group, cut is npos and the head is the whole text.
    const std::string head = text.substr(0, cut);
    if (cut != std::string::npos) s->groupText = text.substr(cut);

    for (auto& [name, value] : parsePrm(head)) {
        CompiledScript::HeadParam p;
        p.name = name;
        p.path = splitPath(name);
        // Compiled before the move below empties value.
        if (name == "onStart") p.commands = cache.get(value);
        p.value = std::move(value);
        s->head.push_back(std::move(p));
    }

    // A group that was found starts with "popup_group", 11 characters, so this is false only when
    // there is none.
    s->hasGroup = s->groupText.size() >= 2;
    if (!s->hasGroup) return s;
    auto blocks = parseObj(s->groupText);
    if (blocks.empty()) return s;
    // Three levels of nesting: the first block holds the popups, each popup its elements, each
    // element its parameters. Further blocks after the first are not read.
    for (auto& [popupName, body] : parseObj(blocks.front().second)) {
        CompiledPopup popup;
        popup.name = popupName;
        auto elements = parseObj(body);
        if (elements.size() > maxElements) {
            consentLog(std::string(kLogPrefix) + "the popup '" + shortText(popupName) + "' has " +
                       std::to_string(elements.size()) + " elements; only the first " +
                       std::to_string(maxElements) + " are built");
            // Only the built elements are cut; popup.body below keeps the full text.
            elements.resize(maxElements);
        }
        for (auto& [elmName, elmBody] : elements) {
            ElementSpec e;
            e.name = elmName;
            e.prefix = getPrefix(elmName);
            for (auto& [prm, value] : parsePrm(elmBody)) {
                e.params.push_back({prm, splitPath(prm), ScriptValue::ofText(std::move(value))});
            }
            popup.elements.push_back(std::move(e));
        }
        // Moved last, as the elements are parsed from body above.
        popup.body = std::move(body);
        s->popups.push_back(std::move(popup));
    }
    return s;
}

}  // namespace nimbleton
