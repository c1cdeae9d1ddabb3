#pragma once
// The boot gate: holds the game until consent is settled, then says so through `isInit` and the
// event CONSENT_ACQUIRE, and hands out the consent facts that the ad controller and the promotion
// client read (they come from the run's ConsentRecord, which new code reads directly). It asks AdId
// for the advertising identifier, starts the privacy controller at the next frame and settles each
// time the consent popups end (ConsentSettling does the steps).
#include <memory>
#include <optional>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Sprite.h"
#include "game/privacy/ConsentRecord.h"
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

    // Makes the gate of the run on the first call and returns it; later calls return the same.
    static std::shared_ptr<BootUp> init();
    // The gate; throws std::logic_error("Call init method first") before init().
    static BootUp& instance();
    static bool exists();

    // From the first settling on; listeners of the first CONSENT_ACQUIRE still see false.
    bool isInit() const { return consent().settled; }
    // Consent to interest-based ads: true before the first settling, then true only where int_iba
    // read 1 at the last settling.
    bool isIBA() const { return consent().personalisedAds; }
    bool isCoppa() const { return consent().child; }
    bool isCoppaEU() const { return consent().euChild; }
    std::optional<std::string> advertiserId() const { return settling_->advertiserId(); }
    std::string getContentRating() const { return consent().contentRating; }
    const ConsentSettling& settling() const { return *settling_; }

    // Adds a new settings button group ("BtnConfigMc") to the clip.
    void addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip);

private:
    static Consent consent() { return ConsentRecord::current().value(); }

    std::unique_ptr<ConsentSettling> settling_;
};

}  // namespace nimbleton
