// libFuzzer target over the text side of popup scripts, fast enough for many inputs a second: the answer
// check, the reading of a script into compiled commands, and the head's and every element's commands run
// by the interpreter against a table of plain members, with no display and no disk. Any crash, hang or
// sanitizer report is a fault, and so is a popup with more elements than it may hold or a run that takes
// more steps than a frame allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentInterpreter.h"
#include "game/privacy/ConsentRecord.h"
#include "game/privacy/ConsentScriptSource.h"
#include "tests/game/privacy/PlainElementTable.h"

namespace {

using nimbleton::ScriptValue;

using Table = nimbleton::test::PlainElementTable;

class Host : public nimbleton::InterpreterHost {
public:
    int gotos = 0;
    void gotoPopup(const std::string&) override { ++gotos; }
    void gotoGame() override { ++gotos; }
    void gotoPrivacy() override {}
    double consentButton(std::optional<double> s) override { return s.value_or(0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](const std::string&, bool) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)nimbleton::ConsentScriptSource::isPopupScript(text);

    nimbleton::ConsentRecord record;
    record.persistent = false;
    Table table;
    Host host;
    nimbleton::ConsentInterpreter interpreter(record, table, host);
    constexpr std::size_t kMaxElements = 500;  // as a popup on the stage holds
    auto script = nimbleton::compileScript(text, interpreter.cache(), kMaxElements);
    for (const auto& p : script->head) {
        if (p.commands) interpreter.run(*p.commands);
    }
    // A few popups are enough to reach every command form; more would only slow the target down.
    std::size_t shown = 0;
    for (const auto& popup : script->popups) {
        if (++shown > 4) break;
        table.load(popup);
        if (table.elements.size() > kMaxElements) std::abort();
        interpreter.newBudget();
        for (const auto& [name, members] : table.elements) {
            auto press = members.find("onPress");
            if (press != members.end() && press->second.kind() == ScriptValue::Kind::Text)
                interpreter.run(press->second.textValue());
        }
        interpreter.runFrame();
        if (interpreter.stepsThisFrame() > nimbleton::ConsentInterpreter::MAX_STEPS_PER_FRAME + 1)
            std::abort();
    }
    // Any other text is read and run as one command list (a script's command lists were run above).
    if (script->hasGroup) return 0;
    interpreter.newBudget();
    interpreter.run(text);
    if (interpreter.stepsThisFrame() > nimbleton::ConsentInterpreter::MAX_STEPS_PER_FRAME + 1) std::abort();
    return 0;
}
