// The command language of CtrlEU: command lists, conditionals, simple and static commands, right-hand
// values, conditions, the end of the popups and the report.
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "game/privacy/ConsentReport.h"
#include "game/privacy/CtrlEU.h"
#include "game/privacy/PropertyPath.h"

namespace nimbleton {

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

// Command texts in log lines are cut, so a runaway script cannot flood the log.
std::string shortText(const std::string& s) { return s.size() <= 120 ? s : s.substr(0, 120) + "..."; }

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Comparisons by number: null and texts that are no number give NaN, so every such comparison fails.
double numericSide(const ScriptValue& v) {
    if (v.isNull()) return std::numeric_limits<double>::quiet_NaN();
    return toNumber(v);
}

// Counts one nesting level for as long as it lives. The destructor restores the count on every way
// out of parseCmdList, early returns included.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

// Works by recursion: a list of several items sends each one back through this method, and a
// single item goes to parseCmd. So "a=1;b=2" handles its two commands one level deeper than the
// list itself, and each of these calls also takes its own step.
void CtrlEU::parseCmdList(const std::string& text) {
    if (!takeStep()) return;
    // Checked before the guard is made, so a refused call leaves the depth as it was.
    if (commandDepth_ >= MAX_COMMAND_DEPTH) {
        engine::log(std::string(kLogPrefix) +
                    "parseCmdList: commands nest too deep; skipped: " + shortText(text));
        return;
    }
    DepthGuard guard(commandDepth_);
    CmdSplit split = splitCmdList(text);
    // Only logged here: the items split off before the open bracket still run.
    if (split.unclosedBracket) {
        engine::log(std::string(kLogPrefix) +
                    "parseCmdList: '[' without ']'; the rest is skipped: " + shortText(text));
    }
    if (split.items.empty()) return;
    if (split.items.size() == 1) {
        parseCmd(text);
        return;
    }
    for (const auto& item : split.items) parseCmdList(item);
}

// Sorts one command into three forms: without brackets it is an assignment, with "if" and brackets
// a conditional, and with brackets alone the bracketed text is run as one command.
void CtrlEU::parseCmd(const std::string& text) {
    if (text.empty()) return;
    auto group = subFromBrace(text, '[', ']');
    if (!group) {
        doResult(text);
        return;
    }
    if (text.find("if") != std::string::npos) {
        auto condition = subFromBrace(text, '(', ')');
        if (!condition) {
            engine::log(std::string(kLogPrefix) +
                        "parseCmd: a conditional without its (condition): " + shortText(text));
            return;
        }
        // The group may hold a whole list, so it goes back to parseCmdList and counts towards the
        // nesting limit.
        if (checkCondition(*condition)) parseCmdList(*group);
        return;
    }
    doResult(*group);
}

void CtrlEU::doResult(const std::string& text) {
    if (text.empty()) return;
    auto eq = text.find('=');
    if (eq == std::string::npos) {
        engine::log(std::string(kLogPrefix) + "doResult: a command without '=': " + shortText(text));
        return;
    }
    Tokens t = tokensAround(text, eq, 1);
    // These four words are taken before the path is split, so a consent value with one of these
    // names cannot be assigned by a command.
    if (t.left == "save" || t.left == "goto" || t.left == "tr" || t.left == "btnMainConsent") {
        runStaticCommand(t.left, t.right);
        return;
    }

    std::string elmName, path = t.left;
    // Split at the first dot only: "a.b.c" gives element "a" and path "b.c". Without a dot there
    // is no element and the whole left side names a consent value.
    auto dot = t.left.find('.');
    if (dot != std::string::npos) {
        elmName = t.left.substr(0, dot);
        path = t.left.substr(dot + 1);
    }
    ScriptValue value = toValue(t.right);
    // Held while the path is set: "onStart" runs commands that may clear the popup of this element.
    engine::DisplayObjectPtr target = elmName.empty() ? nullptr : element(elmName);
    // With no such element in the popup, the value is stored under the path without the element
    // name: "foo.int_x=5" sets int_x to 5 when there is no foo.
    if (!target) {
        setNestedObj(nullptr, path, value);
        return;
    }
    if (!setNestedObj(target.get(), path, value)) {
        engine::log(std::string(kLogPrefix) + "doResult: no parameter in element '" + elmName + "'->" + path);
    }
}

void CtrlEU::runStaticCommand(const std::string& command, const std::string& arg) {
    if (command == "save") {
        saveLevel();
    } else if (command == "goto") {
        gotoPopup(arg);
    } else if (command == "tr") {
        engine::log("\t" + arg + " = " + textForm(toValue(arg)));
    } else if (command == "btnMainConsent") {
        double scale = textToNumber(arg);
        // An argument that is no finite number leaves the button alone; the line below records the
        // scale in force either way.
        if (std::isfinite(scale)) btnMainConsent->scaleX = scale;
        dicVal.setRaw("int_btn_consent", ScriptValue::ofNumber(btnMainConsent->scaleX));
    }
}

// The order of the cases matters: literals and prefixes win over names, so a token such as str_abc
// yields the text "abc" and is never looked up as a value.
ScriptValue CtrlEU::toValue(const std::string& token) {
    if (token == "true") return ScriptValue::ofBool(true);
    if (token == "false") return ScriptValue::ofBool(false);
    if (!token.empty() && (isDigit(token[0]) || token[0] == '.'))
        return ScriptValue::ofNumber(textToNumber(token));
    if (startsWith(token, "str_")) return ScriptValue::ofText(token.substr(4));
    // The added semicolon ends the command, so cmd_save becomes the text "save;", ready to be run
    // as a list.
    if (startsWith(token, "cmd_")) return ScriptValue::ofText(token.substr(4) + ";");

    auto dot = token.find('.');
    if (dot == std::string::npos) return getVal(token);
    std::string rest = token.substr(dot + 1);
    if (auto elm = element(token.substr(0, dot))) return getNestedObj(elm.get(), rest);
    // The same fallback as in doResult: an unknown element is dropped and the rest is read as a
    // consent value.
    return getVal(rest);
}

bool CtrlEU::checkCondition(const std::string& condition) {
    auto op = findConditionOp(condition);
    if (!op) {
        engine::log(std::string(kLogPrefix) + "checkCondition: no operator in (" + shortText(condition) +
                    "); it does not hold");
        return false;
    }
    // The operator's length is passed on so that the right side starts after both characters of
    // ">=" and not at its "=".
    Tokens t = tokensAround(condition, op->pos, op->op.size());
    ScriptValue l = toValue(t.left), r = toValue(t.right);
    // Equality compares text forms, so values of different types match when they print alike.
    if (op->op == "==") return textForm(l) == textForm(r);
    if (op->op == "!=") return textForm(l) != textForm(r);
    // A null side becomes NaN and fails all four comparisons: with int_age null, neither
    // int_age>=16 nor int_age<16 holds.
    double a = numericSide(l), b = numericSide(r);
    if (op->op == ">=") return a >= b;
    if (op->op == "<=") return a <= b;
    if (op->op == ">") return a > b;
    return a < b;
}

void CtrlEU::gotoPopup(const std::string& target) {
    if (target == "game") {
        toGame();
    } else if (target == "privacy") {
        toPrivacy();
    } else {
        makePopup(target);
    }
}

void CtrlEU::toGame() {
    if (getVal("int_callback").isNull()) setVal("int_callback", ScriptValue::ofInt(1));
    saveLevel();
    if (allFormsClosedFun) allFormsClosedFun();
    dispose();
}

void CtrlEU::makeCallbackToServer(bool checkCallBackVar) {
    if (checkCallBackVar) {
        ScriptValue cb = getVal("int_callback");
        if (cb.isNull() || toInteger(cb) != 1) return;
    }
    auto weak = std::weak_ptr<engine::DisplayObject>(weak_from_this());
    // The callback needs a weak pointer to this object, which exists only while a shared pointer
    // owns it.
    if (weak.expired()) {
        engine::log(std::string(kLogPrefix) +
                    "makeCallbackToServer: the interpreter is not shared; no report");
        return;
    }
    engine::HttpRequestOptions options;
    options.owner = weak;
    engine::HttpClient::shared().get(
        buildReportUrl(consentServer, dicVal),
        [weak](const engine::HttpResponse&) {
            // The answer may arrive after this object is gone; locking keeps it alive for the call
            // or skips the call. The cast is valid because the pointer was taken from this CtrlEU.
            if (auto self = weak.lock()) static_cast<CtrlEU*>(self.get())->onReportDone();
        },
        // A failed report leaves int_callback at 1, so the next settling sends it again.
        [](const engine::HttpFailure&) {}, options);
}

void CtrlEU::onReportDone() {
    dicVal.setRaw("int_callback", ScriptValue::ofInt(0));
    saveLevel();
}

}  // namespace nimbleton
