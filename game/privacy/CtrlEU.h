#pragma once
// The popup script interpreter: runs a consent script (head, commands, popups of elements), keeps the
// typed consent values and their record "velEU", builds and clears popups, runs the per-frame commands
// of the current popup, and reports the values to the consent server.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "game/privacy/IScriptObject.h"
#include "game/privacy/PopupScript.h"
#include "game/privacy/ScriptValue.h"
#include "game/privacy/ValueTable.h"
#include "game/privacy/elements/VelPopup.h"

namespace nimbleton {

class CtrlEU : public engine::Sprite, public IScriptObject {
public:
    // The script kept when the record holds none.
    static constexpr const char* STORED_SCRIPT =
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_parental_check=0; goto=game;'";
    // The script the controller runs when the consent server gives none.
    static constexpr const char* FALLBACK_SCRIPT =
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_coppa_eu=0; int_parental_check=0; goto=game;'";
    static constexpr const char* RECORD_NAME = "velEU";
    // Commands inside commands (conditionals, onStart of elements, gotos) beyond these depths are
    // refused, so a script that opens itself endlessly ends with a log line instead of the stack.
    static constexpr int MAX_COMMAND_DEPTH = 64;
    static constexpr int MAX_POPUP_DEPTH = 8;
    // Command lists and built elements that one run may take (a parse, a press, one element's frame
    // commands); commands that multiply each other end there instead of hanging the frame.
    static constexpr int MAX_STEPS_PER_RUN = 10000;

    // The instance the elements hand their commands to (the one made last).
    static CtrlEU* INS;

    // Reads the record when loadPrev is true, makes the two menu buttons, the cover and the container.
    explicit CtrlEU(bool loadPrev = true);
    ~CtrlEU() override;

    std::string defaultSettingsData = STORED_SCRIPT;
    ValueTable dicVal;
    double aspectStageWH = 1;
    engine::MovieClipPtr btnMainPrivacy;
    engine::MovieClipPtr btnMainConsent;
    VelPopupPtr curPopUp;
    engine::MovieClipPtr shadow;

    // Set by the controller.
    double popupSize = 1;
    std::string consentServer = NIMBLETON_CONSENT_SERVER;
    // Runs each time the popups end.
    std::function<void()> allFormsClosedFun;
    // Shows the privacy text screen over everything.
    std::function<void()> showPrivacyFun;
    // The device screen's size in pixels; by default the running app's output, else the design size.
    std::function<std::pair<int, int>()> screenSizeFun;

    // --- the script level ---
    void parse(const std::string& text);
    void screenSizeStretch();
    void makePopup(const std::string& name);
    void removeCurPopup();
    void dispose();
    void popupXY(double x, double y);

    // Paths; without a target they name a value of the table.
    bool setNestedObj(engine::DisplayObject* target, const std::string& path, const ScriptValue& value);
    ScriptValue getNestedObj(const engine::DisplayObject* target, const std::string& path);

    // --- commands (CtrlEUCommands.cpp) ---
    void parseCmdList(const std::string& text);
    void parseCmd(const std::string& text);
    void doResult(const std::string& text);
    ScriptValue toValue(const std::string& token);
    bool checkCondition(const std::string& condition);
    void gotoPopup(const std::string& target);
    // The end of the popups (goto "game").
    void toGame();
    ScriptValue getVal(const std::string& name) const { return dicVal.getVal(name); }
    void setVal(const std::string& name, const ScriptValue& value) { dicVal.setVal(name, value); }
    // Writes the value table to the record's field "level".
    void saveLevel();
    void makeCallbackToServer(bool checkCallBackVar = true);
    // The menu buttons' presses.
    void showSettings();
    void toPrivacy();

    // --- the per-frame pass; the engine's frame event calls onEnterFrame while the pass runs ---
    void onEnterFrame();
    bool passRunning() const { return passOn_; }

    // --- state, for the controller and tests ---
    bool parsed() const { return parsed_; }
    const NamedTexts& popupList() const { return popups_; }
    // The element of that name in the current popup ("this" is the container), or nullptr.
    engine::DisplayObjectPtr element(const std::string& name) const;
    std::vector<std::string> elementNames() const;

    // Head paths: btnMainConsent, btnMainPrivacy, curPopUp, aspectStageWH, defaultSettingsData.
    bool setScriptProp(const std::string& name, const ScriptValue& value) override;
    bool getScriptProp(const std::string& name, ScriptValue& out) const override;
    engine::DisplayObjectPtr scriptMember(const std::string& name) const override;

private:
    struct ElementEntry {
        std::string name;
        engine::DisplayObjectPtr obj;
    };

    void readRecord();
    void writeRecordField(const char* field, const nlohmann::json& value);
    void putElement(const std::string& name, engine::DisplayObjectPtr obj);
    void startPass();
    void stopPass();
    void onReportDone();
    void buildPopup(const std::string& name, const std::string& body);
    void runStaticCommand(const std::string& command, const std::string& arg);
    // Counts one step of the current run; false once the run has used its steps.
    bool takeStep();

    NamedTexts popups_;
    std::vector<ElementEntry> elements_;
    std::unordered_map<std::string, std::size_t> elementIndex_;
    bool parsed_ = false;
    bool passOn_ = false;
    bool inPass_ = false;
    // Bumped at every clearing of the popup; a build or a pass that sees it change stops, because the
    // elements it walks are gone.
    std::uint64_t popupSerial_ = 0;
    int commandDepth_ = 0;
    int buildDepth_ = 0;
    int steps_ = 0;
    bool stepsLogged_ = false;
};

using CtrlEUPtr = std::shared_ptr<CtrlEU>;

}  // namespace nimbleton
