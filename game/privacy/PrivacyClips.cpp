#include "game/privacy/PrivacyClips.h"

#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"

namespace nimbleton {

namespace {

constexpr uint32_t kOutline = 0x3B2A20;
constexpr uint32_t kButton = 0xFFB84D;
constexpr uint32_t kButtonTop = 0xFFD38A;
constexpr double kButtonSize = 96;

void drawButtonFace(engine::Graphics& g) {
    g.lineStyle(4, kOutline);
    g.beginGradientFill(kButtonTop, kButton);
    g.drawRoundRect(0, 0, kButtonSize, kButtonSize, 36);
    g.endFill();
}

}  // namespace

namespace {
struct FactorySlot {
    ClipFactory factory = &makeDefaultPrivacyClip;
};
}  // namespace

ClipFactory& privacyClipFactory() { return engine::run().state<FactorySlot>().factory; }

engine::MovieClipPtr makeDefaultPrivacyClip(const std::string& className) {
    // A drawn symbol of that name in the clip library wins over the drawings below.
    auto& lib = engine::run().library();
    if (lib.hasSymbol(className) || lib.hasClass(className)) {
        if (auto drawn = lib.createAs<engine::MovieClip>(className)) return drawn;
    }
    auto mc = std::make_shared<engine::MovieClip>();
    mc->className = className;
    auto& g = mc->graphics;
    if (className == "BtnMainPrivacy") {
        // A rounded button with a letter "i": the privacy text.
        drawButtonFace(g);
        g.lineStyle(0);
        g.beginFill(kOutline);
        g.drawCircle(48, 28, 8);
        g.drawRoundRect(41, 42, 14, 34, 8);
        g.endFill();
        mc->buttonMode = true;
    } else if (className == "BtnMainConsent") {
        // A rounded button with a tick: the consent choices.
        drawButtonFace(g);
        g.lineStyle(10, kOutline);
        g.moveTo(26, 50);
        g.lineTo(42, 66);
        g.lineTo(70, 32);
        mc->buttonMode = true;
    } else if (className == "McBgCover") {
        // Covers the whole design area around the interpreter's centre and takes the presses that
        // would otherwise reach the game.
        g.beginFill(0x000000, 0.6);
        g.drawRect(-engine::Stage::DESIGN_WIDTH / 2, -engine::Stage::DESIGN_HEIGHT / 2,
                   engine::Stage::DESIGN_WIDTH, engine::Stage::DESIGN_HEIGHT);
        g.endFill();
    }
    return mc;
}

}  // namespace nimbleton
