#pragma once
// The consent package's facade towards the host app (in this app the boot gate): holds the host's settings,
// owns the popup interpreter, fetches the popup script from the consent server at each start and falls
// back to the built-in fallback script when the server fails or takes more than POPUP_REQUST_DELAY frames,
// and hands out the consent values and the two menu buttons. It is also the privacy text screen
// (PrivacyTextScreen) with its notice bar. One instance per run, made at its first use.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "engine/net/HttpRequest.h"
#include "game/privacy/ConsentScriptSource.h"
#include "game/privacy/CtrlEU.h"
#include "game/privacy/PlatformPrivacy.h"
#include "game/privacy/PrivacyTextScreen.h"
#include "game/privacy/ScriptValue.h"

namespace nimbleton {

class PrivacyPolicy : public PrivacyTextScreen {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr int POPUP_REQUST_DELAY = ConsentScriptSource::POPUP_REQUST_DELAY;

    explicit PrivacyPolicy(Token);
    ~PrivacyPolicy() override;

    // The instance of the run; the first use of a run makes it, which starts the privacy text work.
    static PrivacyPolicy& INS();
    static bool exists();

    // --- settings, set by the host before init ---
    double popupSize = 1;
    std::function<void()> allFormsClosedFun;
    // Runs when the consent server's script has arrived, before it is parsed.
    std::function<void()> severStringLoaded;
    bool btnConfigMagnetCorner = false;
    double btnConfigSize = 1;
    int btnConfigBorder = 5;
    // 1: the interpreter starts without reading its record, so every start runs like the first.
    int DEBUG_POPUP_ALWAYS_ASK_AGE = 0;

    // Places the interpreter on the root (made on the first call) and starts the consent work.
    void init(const std::shared_ptr<engine::DisplayObjectContainer>& root, double stgW, double stgH);

    // The interpreter's values; null and nothing before init.
    ScriptValue getGlobalValue(const std::string& name) const;
    void setGlobalValue(const std::string& name, const ScriptValue& value);
    // The interpreter's report; nothing before init.
    void makeCallbackToServer(bool checkCallBackVar = true);
    // The interpreter's menu buttons; none before init.
    engine::MovieClipPtr btnMainPrivacy() const;
    engine::MovieClipPtr btnMainConsent() const;

    // The consent server's script request: "consent.php?&application_id=…&os=…".
    std::string scriptRequestUrl() const;

    // --- state, for the host and tests ---
    const CtrlEUPtr& interpreter() const { return ctrl_; }
    const PlatformPrivacy& platform() const { return platform_; }
    const std::shared_ptr<engine::DisplayObjectContainer> root() const { return root_.lock(); }
    // The script taken at this start (server's, stored or fallback); empty while none is.
    const std::string& receivedScript() const { return source_.receivedScript(); }
    bool scriptTaken() const { return source_.scriptTaken(); }
    bool waiting() const { return source_.waiting(); }
    int waitCounter() const { return source_.waitCounter(); }
    bool scriptRequestPending() const { return source_.requestPending(); }
    int fallbackRuns() const { return fallbackRuns_; }
    ConsentScriptSource& source() { return source_; }

    // The steps, as the consent work runs them.
    void loadPopupSettings();
    void loadPopupData();
    void loadDefaultGlobVar();

private:
    void onServerScript(const std::string& body);
    void onRequestFailed();
    void setConsentButtonScale(const ScriptValue& v);

    CtrlEUPtr ctrl_;
    PlatformPrivacy platform_;
    std::weak_ptr<engine::DisplayObjectContainer> root_;
    ConsentScriptSource source_;
    int fallbackRuns_ = 0;
};

}  // namespace nimbleton
