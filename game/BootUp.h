#pragma once
// The boot gate: holds the game until consent is settled, then says so through `isInit` and the
// event CONSENT_ACQUIRE, and hands out the consent facts that the ad controller and the promotion
// client read. This first version has no consent flow of its own yet: it settles at its first
// frame tick, as a run with a stored agreement does, with every consent value still null.
#include <memory>
#include <optional>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Sprite.h"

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
    // reads 1 (it is null until the consent flow exists, so false).
    bool isIBA() const { return isIBA_; }
    bool isCoppa() const { return false; }
    bool isCoppaEU() const { return false; }
    std::optional<std::string> advertiserId() const { return std::nullopt; }
    std::string getContentRating() const { return ""; }

    // Adds a new settings button group ("BtnConfigMc") to the clip, once that class exists.
    void addConfigBtn(const std::shared_ptr<engine::DisplayObjectContainer>& clip);

private:
    bool isInit_ = false;
    bool isIBA_ = true;
    bool firstSettling_ = true;
    void hndFormsClosed();
};

}  // namespace nimbleton
