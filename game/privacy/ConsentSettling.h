#pragma once
// The work of the boot gate between the advertising identifier and the settled consent: waits for AdId's
// IDFA_RECEIVED, starts the privacy controller at the next frame with the gate's settings, and settles each
// time the popups end (or at once when an earlier run stored a decision): forces int_iba to 0 where the
// device limits ad tracking, computes the IBA flag, sends the report and lets the gate announce
// CONSENT_ACQUIRE. The gate (BootUp) owns one and reads its facts; the gate's parent is the app's root.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObject.h"

namespace nimbleton {

class ConsentSettling {
public:
    static constexpr int STAGE_WIDTH = 1280;
    static constexpr int STAGE_HEIGHT = 768;
    // The gate's settings for the controller.
    static constexpr double POPUP_SIZE = 1.19;
    static constexpr double BTN_CONFIG_SIZE = 0.75;
    static constexpr int BTN_CONFIG_BORDER = -12;
    // The consent values of the log listing, in its order.
    static constexpr const char* LISTED_VALUES[] = {
        "int_iba",         "int_age",           "str_country",        "int_agree",
        "int_coppa",       "int_coppa_eu",      "int_parental_check", "int_callback",
        "int_btn_consent", "str_content_rating"};

    // gate: the boot gate, whose parent is the root when the controller starts. acquire: sends
    // CONSENT_ACQUIRE and then marks the gate as settled; it runs at every settling.
    ConsentSettling(engine::DisplayObject& gate, std::function<void()> acquire);
    ~ConsentSettling();
    ConsentSettling(const ConsentSettling&) = delete;
    ConsentSettling& operator=(const ConsentSettling&) = delete;

    // Subscribes to IDFA_RECEIVED and starts AdId (the gate's creation). IDFA_RECEIVED may arrive inside.
    void begin();

    // The gate's properties.
    bool isIBA() const { return isIBA_; }
    const std::optional<std::string>& advertiserId() const { return advertiserId_; }
    bool trackingEnabled() const { return trackingEnabled_; }

    // State, for the gate and tests.
    bool idReceived() const { return idReceived_; }
    bool controllerStarted() const { return started_; }
    int settlings() const { return settlings_; }

    // The steps (public so that the gate can name them in its own handlers).
    void hndIdfaReceived();
    void initRoot();
    void hndFormsClosed();
    void hndSeverStringLoaded();
    // A line of 54 "=", then "name: value" for each listed consent value; the age and the country
    // show as a placeholder (their values go to the debug log only).
    static void logConsentValues();

private:
    std::shared_ptr<engine::DisplayObjectContainer> root() const;

    engine::DisplayObject& gate_;
    std::function<void()> acquire_;
    // Silences the controller's callbacks once the gate is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    engine::Subscription idfa_;
    engine::Subscription startTick_;
    bool idReceived_ = false;
    bool started_ = false;
    bool firstSettling_ = true;
    bool isIBA_ = true;
    std::optional<std::string> advertiserId_;
    bool trackingEnabled_ = false;
    int settlings_ = 0;
};

}  // namespace nimbleton
