#include "game/privacy/ConsentInterpreter.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/time/Clock.h"
#include "game/privacy/ConsentLog.h"

namespace nimbleton {

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

// Comparisons by number: null and texts that are no number give NaN, so every such comparison fails.
double numericSide(const ScriptValue& v) {
    if (v.isNull()) return std::numeric_limits<double>::quiet_NaN();
    return toNumber(v);
}

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

ConsentInterpreter::ConsentInterpreter(ConsentRecord& record, ElementTable& elements, InterpreterHost& host)
    : record_(record), elements_(elements), host_(host) {}

void ConsentInterpreter::newBudget() {
    frame_ = engine::run().clock().frameCount();
    steps_ = 0;
    exhausted_ = false;
}

bool ConsentInterpreter::takeStep() {
    if (engine::run().clock().frameCount() != frame_) newBudget();
    if (++steps_ <= MAX_STEPS_PER_FRAME) return true;
    if (!exhausted_) {
        exhausted_ = true;
        engine::log(std::string(kLogPrefix) + "the commands of one frame take more than " +
                    std::to_string(MAX_STEPS_PER_FRAME) + " steps; the rest of them is skipped");
    }
    return false;
}

void ConsentInterpreter::run(const std::string& commands) { run(*cache_.get(commands)); }

void ConsentInterpreter::run(const CommandList& list) {
    if (!takeStep()) return;
    // Commands reach commands again through elements (onStart): the same depth limit as for nesting.
    if (depth_ >= MAX_COMMAND_DEPTH) {
        consentLog(std::string(kLogPrefix) + "parseCmdList: commands nest too deep; skipped: " + list.text);
        return;
    }
    DepthGuard guard(depth_);
    for (const auto& c : list.commands) {
        if (exhausted_ || !takeStep()) return;
        runCommand(c);
    }
}

ScriptValue ConsentInterpreter::evaluate(const ValueExpr& v) const {
    switch (v.kind) {
        case ValueExpr::Kind::Literal:
            return v.literal;
        case ValueExpr::Kind::Value:
            return record_.get(v.name);
        case ValueExpr::Kind::Source:
            if (auto got = elements_.getFrom(v.name, v.path)) return *got;
            return record_.get(v.rest);
    }
    return {};
}

bool ConsentInterpreter::holds(const Command& c) const {
    const ScriptValue l = evaluate(c.left), r = evaluate(c.right);
    if (c.op == "==") return textForm(l) == textForm(r);
    if (c.op == "!=") return textForm(l) != textForm(r);
    const double a = numericSide(l), b = numericSide(r);
    if (c.op == ">=") return a >= b;
    if (c.op == "<=") return a <= b;
    if (c.op == ">") return a > b;
    return a < b;
}

void ConsentInterpreter::runCommand(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Assign: {
            const ScriptValue v = evaluate(c.value);
            if (c.element.empty()) {
                record_.set(c.valueName, v);
                return;
            }
            auto set = elements_.setOn(c.element, c.path, v);
            if (!set) {
                record_.set(c.valueName, v);
            } else if (!*set) {
                consentLog(std::string(kLogPrefix) + "doResult: no parameter in element '" +
                           engine::printableForLog(c.element, 80) + "'->" +
                           engine::printableForLog(c.valueName, 80));
            }
            return;
        }
        case Command::Kind::Save:
            record_.save();
            return;
        case Command::Kind::Goto:
            if (c.arg == "game") {
                host_.gotoGame();
            } else if (c.arg == "privacy") {
                host_.gotoPrivacy();
            } else {
                host_.gotoPopup(c.arg);
            }
            return;
        case Command::Kind::Trace: {
            const std::string line = "\t" + engine::printableForLog(c.arg, 80) + " = " +
                                     engine::printableForLog(textForm(evaluate(c.value)), 80);
            // The age and the country are personal data: their values go to the debug log only.
            if (c.arg == "int_age" || c.arg == "str_country") {
                consentLog("\t" + c.arg + " = " + (evaluate(c.value).isNull() ? "null" : "(set)"));
                engine::debugLog(line);
            } else {
                consentLog(line);
            }
            return;
        }
        case Command::Kind::ConsentButton: {
            const double scale =
                host_.consentButton(std::isfinite(c.number) ? std::optional<double>(c.number) : std::nullopt);
            record_.setRaw("int_btn_consent", ScriptValue::ofNumber(scale));
            return;
        }
        case Command::Kind::Conditional:
            if (c.body && holds(c)) run(*c.body);
            return;
    }
}

void ConsentInterpreter::runFrame() {
    if (halted_ || inPass_) return;
    ConsentRecord::Batch batch(record_);
    inPass_ = true;
    newBudget();
    // The commands may clear the table and build another popup (goto) or end the popups: the pass walks a
    // snapshot, holds each element while its commands run, and stops once the popup it started on is gone.
    // The elements of a new popup run from the next frame on.
    const std::uint64_t serial = elements_.serial();
    for (const auto& entry : elements_.frameEntries()) {
        if (elements_.serial() != serial) break;
        const std::string* text = elements_.frameCommands(entry);
        if (!text || text->empty()) continue;
        const std::string commands = *text;  // the commands may set a new text
        run(commands);
        if (exhausted_) {
            // The same commands would use up every later frame as well.
            halted_ = true;
            engine::log(std::string(kLogPrefix) +
                        "the per-frame commands of this popup run away; they are stopped until another popup "
                        "is shown");
            break;
        }
    }
    inPass_ = false;
}

}  // namespace nimbleton
