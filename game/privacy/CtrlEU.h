#pragma once
// The popup script interpreter as the consent package's other parts know it: it reads a script once
// when it arrives (CompiledScript), runs its commands (ConsentInterpreter) on the consent record of the
// run (ConsentRecord: the typed values and their store record "velEU"), shows its popups (PopupView),
// owns the two menu buttons and reports the values to the consent server.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "game/privacy/CompiledScript.h"
#include "game/privacy/ConsentInterpreter.h"
#include "game/privacy/ConsentRecord.h"
#include "game/privacy/IScriptObject.h"
#include "game/privacy/PopupView.h"
#include "game/privacy/ScriptValue.h"
#include "game/privacy/ValueTable.h"
#include "game/privacy/elements/VelPopup.h"

namespace nimbleton {

class CtrlEU : public engine::Sprite, public IScriptObject, private InterpreterHost {
public:
    // The script kept when the record holds none.
    static constexpr const char* STORED_SCRIPT =
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_parental_check=0; goto=game;'";
    // The script the controller runs when the consent server gives none.
    static constexpr const char* FALLBACK_SCRIPT =
        "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
        "int_agree=null; int_coppa=0; int_coppa_eu=0; int_parental_check=0; goto=game;'";
    static constexpr const char* RECORD_NAME = ConsentRecord::RECORD_NAME;
    static constexpr int MAX_COMMAND_DEPTH = ConsentInterpreter::MAX_COMMAND_DEPTH;
    static constexpr int MAX_POPUP_DEPTH = PopupView::MAX_POPUP_DEPTH;
    static constexpr int MAX_STEPS_PER_FRAME = ConsentInterpreter::MAX_STEPS_PER_FRAME;

    // The instance the elements hand their commands to (the one made last in this run).
    static engine::RunValue<CtrlEU*> INS;

    // Starts the run's consent values afresh, from the record when loadPrev is true; makes the two menu
    // buttons, the cover and the container.
    explicit CtrlEU(bool loadPrev = true);
    ~CtrlEU() override;

    std::string defaultSettingsData = STORED_SCRIPT;
    // The values of the run's consent record.
    ValueTable& dicVal;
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
    // Reads the script (once) and runs it.
    void parse(const std::string& text);
    void run(const std::shared_ptr<const CompiledScript>& script);
    void screenSizeStretch();
    void makePopup(const std::string& name);
    void removeCurPopup();
    void dispose();
    void popupXY(double x, double y);

    bool setNestedObj(engine::DisplayObject* target, const std::string& path, const ScriptValue& value);
    ScriptValue getNestedObj(const engine::DisplayObject* target, const std::string& path);

    // --- commands ---
    void parseCmdList(const std::string& text);
    ScriptValue toValue(const std::string& token);
    bool checkCondition(const std::string& condition);
    void gotoPopup(const std::string& target) override;
    // The end of the popups (goto "game").
    void toGame();
    ScriptValue getVal(const std::string& name) const { return record_.get(name); }
    void setVal(const std::string& name, const ScriptValue& value) { record_.set(name, value); }
    // Writes the value table to the record's field "level".
    void saveLevel() { record_.save(); }
    void makeCallbackToServer(bool checkCallBackVar = true);
    // The menu buttons' presses.
    void showSettings();
    void toPrivacy();

    // --- the per-frame pass; the engine's frame event calls it while a popup is up ---
    void onEnterFrame() { view_.onEnterFrame(); }
    bool passRunning() const { return view_.passRunning(); }
    // Not drawn while the popup that comes up has its pictures made (PopupView::drawingHeld); it
    // takes the pointer as it would drawn.
    void render(engine::RenderContext& ctx, const engine::Matrix& world,
                const engine::ColorTransform& ct) override;

    // --- state, for the controller and tests ---
    bool parsed() const { return script_ != nullptr; }
    const std::shared_ptr<const CompiledScript>& script() const { return script_; }
    NamedTexts popupList() const { return script_ ? script_->popupList() : NamedTexts{}; }
    // The element of that name in the current popup ("this" is the container), or nullptr.
    engine::DisplayObjectPtr element(const std::string& name) const { return view_.element(name); }
    std::vector<std::string> elementNames() const { return view_.elementNames(); }
    ConsentInterpreter& interpreter() { return interpreter_; }
    PopupView& view() { return view_; }
    ConsentRecord& record() { return record_; }

    // Head paths: btnMainConsent, btnMainPrivacy, curPopUp, aspectStageWH, defaultSettingsData.
    bool setScriptProp(const std::string& name, const ScriptValue& value) override;
    bool getScriptProp(const std::string& name, ScriptValue& out) const override;
    engine::DisplayObjectPtr scriptMember(const std::string& name) const override;

private:
    // InterpreterHost
    void gotoGame() override { toGame(); }
    void gotoPrivacy() override { toPrivacy(); }
    double consentButton(std::optional<double> scale) override;
    void onReportDone();

    ConsentRecord& record_;
    PopupView view_;
    ConsentInterpreter interpreter_;
    std::shared_ptr<const CompiledScript> script_;
    engine::Subscriptions buttons_;
    engine::Subscriptions report_;
};

using CtrlEUPtr = std::shared_ptr<CtrlEU>;

}  // namespace nimbleton
