#pragma once
// The boot gate: holds the game until consent is settled, then says so through `isInit` and the
// event CONSENT_ACQUIRE, and hands out the consent facts that the ad controller and the promotion
// client read. It asks AdId for the advertising identifier, starts the privacy controller at the
// next frame and settles each time the consent popups end (ConsentSettling does the steps).
#include <memory>
#include <optional>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Sprite.h"
#include "game/privacy/ConsentSettling.h"

namespace nimbleton {

class BootUp : public engine::Sprite {
    struct Token {};

public:
    static constexpr const char* CONSENT_ACQUIRE = "CONSENT_ACQUIRE";
    static constexpr int STAGE_WIDTH = 1280;
    static constexpr int STAGE_HEIGHT = 768;

    // Only init() can make the gate: the constructor needs a token that only this class has.
    explicit BootUp(Token);
    ~BootUp() override;

    // Makes the single gate on the first call of a run and returns it; later calls return the same.
    static std::shared_ptr<BootUp> init();
    // The gate; throws std::logic_error("Call init method first") before init().
    static BootUp& instance();
    static bool exists();
    // A new shell starts a new run: the next init() makes a new gate.
    static void resetForNewRun();

    bool isInit() const { return isInit_; }
    // Consent to interest-based ads: true before the first settling, then true only where int_iba
    // reads 1.
    bool isIBA() const { return settling_->isIBA(); }
    bool isCoppa() const { return ConsentSettling::isCoppa(); }
    bool isCoppaEU() const { return ConsentSettling::isCoppaEU(); }
    std::optional<std::string> advertiserId() const { return settling_->advertiserId(); }
    std::string getContentRating() const { return ConsentSettling::getContentRating(); }
    const ConsentSettling& settling() const { return *settling_; }

    // Adds a new settings button group ("BtnConfigMc") to the clip.
    void addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip);

private:
    bool isInit_ = false;
    std::unique_ptr<ConsentSettling> settling_;
};

}  // namespace nimbleton
