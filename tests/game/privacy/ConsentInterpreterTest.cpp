// The interpreter on its own: a fixture script read once, its commands run against a table of plain
// elements, with no stage, no display object and no popup view.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "engine/time/Clock.h"
#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentInterpreter.h"
#include "tests/game/privacy/PlainElementTable.h"
#include "tests/game/privacy/PrivacyTestSupport.h"

namespace nimbleton {
namespace {

using V = ScriptValue;

using FakeTable = test::PlainElementTable;

// Stands in for the controller: it notes every goto in order, so a test can read the path taken.
// Only a goto to a popup found in the script also changes the table; an unknown name is noted and
// nothing is loaded.
class FakeHost : public InterpreterHost {
public:
    // Both pointers are borrowed. The script must be set before a command goes to a popup, because
    // gotoPopup uses it without a null check.
    FakeTable* table = nullptr;
    const CompiledScript* script = nullptr;
    std::vector<std::string> gotos;
    double button = 0;
    void gotoPopup(const std::string& name) override {
        gotos.push_back(name);
        if (auto* p = script->find(name)) table->load(*p);
    }
    void gotoGame() override { gotos.push_back("game"); }
    void gotoPrivacy() override { gotos.push_back("privacy"); }
    // An empty scale only reads the button; a given one is stored first, so the result is the
    // scale after the call.
    double consentButton(std::optional<double> scale) override {
        if (scale) button = *scale;
        return button;
    }
};

class ConsentInterpreterTest : public test::PrivacyTest {
protected:
    void SetUp() override {
        PrivacyTest::SetUp();
        // The record is shared by the whole process, so values left by an earlier test would
        // otherwise show up here.
        record.reset();
        host.table = &table;
    }
    // A press: the element's onPress commands.
    void press(const std::string& name) {
        // The text is copied out before it runs, since a goto among its commands loads another
        // popup into the same table. An unknown element name throws from at() and fails the test.
        auto text = table.elements.at(name).at("onPress").textValue();
        interpreter.run(text);
    }

    ConsentRecord& record = ConsentRecord::current();
    FakeTable table;
    FakeHost host;
    // Declared last because it is built from the three members above, and members are initialised
    // in declaration order.
    ConsentInterpreter interpreter{record, table, host};
};

TEST_F(ConsentInterpreterTest, RunsTheConsentFlowOfAFixtureWithoutAStage) {
    auto script = compileScript(test::readFixture("consent_flow.txt"), interpreter.cache(), 500);
    host.script = script.get();
    ASSERT_EQ(script->popups.size(), 5u);
    EXPECT_EQ(script->popups[0].name, "popup_age");
    EXPECT_EQ(script->popups[0].elements.size(), 3u);

    engine::LogCapture log;
    for (const auto& p : script->head) {
        // Head entries may carry no commands; those are skipped.
        if (p.commands) interpreter.run(*p.commands);
    }
    EXPECT_EQ(record.get("str_country"), V::ofText("DE"));
    EXPECT_EQ(record.get("int_iba"), V::ofInt(0));
    EXPECT_TRUE(log.contains("\tint_agree = null"));

    table.load(script->popups[0]);
    press("ctrl_child");
    EXPECT_EQ(record.get("int_age"), V::ofInt(8));
    EXPECT_EQ(host.gotos, std::vector<std::string>{"popup_parents"});

    // The per-frame command waits for the task; a press on it lets the next frame go on.
    interpreter.runFrame();
    // Still one entry, the goto of the press before: the frame has gone nowhere yet.
    EXPECT_EQ(host.gotos.size(), 1u);
    table.elements["ctrl_task"]["clicked"] = V::ofBool(true);
    press("ctrl_task");
    engine::run().clock().countFrame();
    interpreter.runFrame();
    EXPECT_EQ(host.gotos.back(), "popup_consent");
    EXPECT_EQ(record.get("int_parental_check"), V::ofInt(1));

    press("ctrl_yes");
    EXPECT_EQ(record.get("int_agree"), V::ofInt(1));
    EXPECT_EQ(record.get("int_coppa"), V::ofInt(1)) << "8 is under 13";
    EXPECT_EQ(record.get("int_iba"), V::ofInt(0));
    press("ctrl_ok");
    EXPECT_EQ(host.button, 1);
    EXPECT_EQ(record.get("int_btn_consent"), V::ofInt(1));
    EXPECT_EQ(host.gotos.back(), "game");
    EXPECT_EQ(record.value().age, 8);
    EXPECT_TRUE(record.value().child);
}

TEST_F(ConsentInterpreterTest, ATextIsReadOnceAndItsFaultsAreLoggedOnce) {
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) interpreter.run("junk; int_a=1;");
    // Three runs of one text share a single cache entry.
    EXPECT_EQ(interpreter.cache().size(), 1u);
    std::size_t lines = 0;
    // Stepping one past each match keeps find from returning the same one again; npos ends the
    // loop.
    for (std::size_t at = 0; (at = log.text().find("a command without '='", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u);
    // The faulty command is skipped and the assignment after it still runs.
    EXPECT_EQ(record.get("int_a"), V::ofInt(1));
}

TEST_F(ConsentInterpreterTest, SavesInsideOneRunWriteTheRecordOnce) {
    std::string loop;
    for (int i = 0; i < 200; ++i) loop += "int_n=" + std::to_string(i) + "; save=1; ";
    const auto before = record.diskWrites();
    {
        // The count is compared after this scope closes, when the 200 saves must have come to one
        // write.
        ConsentRecord::Batch batch(record);
        interpreter.run(loop);
    }
    EXPECT_EQ(record.diskWrites() - before, 1u);
    // Read back through a separate SharedRecord. Setting int_n 200 times leaves one entry, not
    // 200.
    EXPECT_EQ(engine::SharedRecord(ConsentRecord::RECORD_NAME).data["level"].size(), 1u);
}

}  // namespace
}  // namespace nimbleton
