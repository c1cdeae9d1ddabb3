/*
 * Takes the app from its start-up frame to the first screen, and then serves as the switchboard
 * for the screens. startUp() sets up the services and begins two things side by side: a per-frame
 * step that fills the bar and a timer that clears the way for the first screen. A full bar hands
 * over to coverCheck(), which polls until the timer has fired and the leave overlay is out of the
 * way, then calls startCover(). Later screens come through addGameContent() and overlays through
 * addRemindContent(). Promotion links and the leave overlay both steer the music through
 * activateSound().
 */
#include "game/code/main.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/display/Stage.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/TextField.h"
#include "game/ads/AdMobController.h"
#include "game/boot/BootUp.h"
#include "game/code/BlackMask.h"
#include "game/code/LdSkin.h"
#include "game/code/MRoleSkin.h"
#include "game/code/ScreenRegistry.h"
#include "game/code/SoundPlayControl.h"
#include "game/promotion/VelMora.h"
#include "game/rating/RateBoxExample.h"
#include "game/settings/Settings.h"

namespace nimbleton {

using engine::Event;

engine::RunValue<main*> main::instanse{nullptr};
engine::RunValue<int> main::petId{3};
engine::RunValue<int> main::levelId{1};

namespace {

// The game's one random source, seeded once per run.
struct Random {
    std::mt19937 r{std::random_device{}()};
};
std::mt19937& rng() { return engine::run().state<Random>().r; }
}  // namespace

double main::random01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); }
void main::seedRandom(unsigned seed) { rng().seed(seed); }

double main::randomNumber(double low, double high) { return std::floor(random01() * (1 + high - low)) + low; }

main::main() {
    instanse = this;
    // The class-wide values live in the run, so every run starts them fresh; a second shell made in
    // the same run starts them again here.
    petId = 3;
    levelId = 1;
    LdSkin::adCounter = 0;
    MRoleSkin::petId = 0;

    auto& fonts = engine::run().fonts();
    if (!fonts.hasFont("FontHouse")) fonts.registerFont("FontHouse", {"Quicksand-Bold.ttf"});
    // Goes in ahead of the loop, which skips it, so it holds index 0 and is listed once.
    fontArr.push_back("FontHouse");
    for (auto& f : fonts.fontNames())
        if (f != "FontHouse") fontArr.push_back(f);

    blackMask = std::make_shared<BlackMask>();
}

main::~main() {
    if (timerPreloader) timerPreloader->stop();
    if (instanse == this) instanse = nullptr;
}

void main::construct() {
    name = "main";
    addFrameScript(1, [this] { startUp(); });
    addFrameScript(2, [this] { stop(); });
}

std::shared_ptr<engine::DisplayObjectContainer> main::screenRoot() {
    // The clip's own stage comes first; off the stage the app's is used, and without an app
    // callers get null.
    if (auto* s = stage()) return std::static_pointer_cast<engine::DisplayObjectContainer>(s->self());
    if (auto* app = engine::App::current()) return app->stagePtr();
    return nullptr;
}

void main::startUp() {
    stop();
    addChild(BootUp::init());

    // A second start-up keeps the controller and destroys its ad instead of making another
    // controller.
    if (!adMob) {
        adMob = std::make_shared<AdMobController>(screenRoot(), "", Settings::adInterstitialId(), "", "",
                                                  int(engine::Stage::DESIGN_WIDTH),
                                                  int(engine::Stage::DESIGN_HEIGHT), false, false);
    } else if (adMob->isSupported()) {
        adMob->destroyAd();
    }

    VelMora::init(Settings::gameKey());
    auto& promo = VelMora::DISPACHER();
    // Made again on a second start-up frame; the old handles go first, so nothing is heard twice.
    promoSubs_.clear();
    promoSubs_ += promo.listen(
        VelMora::MOREAPPS_CLICKED, [this](Event& e) { velMoreAppsClicked(e); }, 10);
    promoSubs_ += promo.listen(
        VelMora::MOREAPPS_DISMISSED, [this](Event& e) { velMoreAppsDismissed(e); }, 10);
    promoSubs_ += promo.listen(
        VelMora::BANNER_CLICKED, [this](Event& e) { velBannerClicked(e); }, 10);
    VelMoraOutClick = false;

    if (adMob->isSupported() && !rateBox) {
        if (engine::run().device().manufacturer().find("Android") != std::string::npos) {
            engine::log("[rating] android enabled");
            rateBox = std::make_shared<RateBoxExample>();
        } else {
            rateBox = std::make_shared<RateBoxExample>(Settings::iosStoreId());
            rateBox->enableInlineStoreView();
        }
    }

    // The engine already aligns the design area to the top left and stretches it both ways.
    if (auto* app = engine::App::current()) app->setFullScreen(true);

    preloaderStep_ = listen(Event::ENTER_FRAME, [this](Event&) { preloaderStep(); });
    totalFrameToLoad = 0;
    frameLoaded = 0;
    percentage = 0;
    // Seconds, used twice: the timer below runs 4 * 1000 ms, and preloaderStep() multiplies it by
    // the frame rate to size the bar.
    delaycount = 4;
    if (auto bar = bar_content()) {
        if (auto txt = std::dynamic_pointer_cast<engine::TextField>(bar->getChildByName("Loader_txt")))
            txt->setText("");
        if (auto b = bar->findPath("loadbar.bar")) b->scaleX = 0;
    }
    // Stays 0 until the timer completes; coverCheck() does not go on before it is 1.
    interstitialSkip = 0;
    preloaderActive = true;

    if (timerPreloader) timerPreloader->stop();
    timerPreloader = engine::Timer::create(delaycount * 1000.0, 1);
    preloaderTimer_ = timerPreloader->listen(Event::TIMER_COMPLETE, [this](Event&) {
        preloaderActive = false;
        interstitialSkip = 1;
    });
    timerPreloader->start();

    // Kept across start-ups. It holds the shell weakly, so the shell owning it makes no cycle.
    if (!leaveui) leaveui = std::make_shared<LeaveUi>(screenRoot(), self());
    if (auto bar = bar_content()) bar->gotoAndStop(2);
}

bool main::preloaderRunning() const { return preloaderStep_.active(); }

void main::preloaderStep() {
    // Any failure leaves the bar where it is; the step runs again next frame.
    try {
        // Frames before the boot is done are not counted, so the bar starts from zero afterwards.
        if (!BootUp::instance().isInit()) return;
        VelMora::initByEvent();
        int fps = stage() ? stage()->frameRate : engine::run().clock().frameRate();
        // At 30 frames a second this is 120 steps: step 60 gives 0.5 and shows 50%, step 120 gives
        // 100% and ends the filling.
        totalFrameToLoad = double(fps) * delaycount;
        frameLoaded += 1;
        percentage = frameLoaded / totalFrameToLoad;
        int shown = int(std::floor(percentage * 100));
        if (auto bar = bar_content()) {
            if (auto txt = std::dynamic_pointer_cast<engine::TextField>(bar->getChildByName("Loader_txt")))
                txt->setText(std::to_string(shown) + "%");
            if (auto b = bar->findPath("loadbar.bar")) b->scaleX = percentage;
        }
        if (shown >= 100) {
            preloaderStep_.reset();
            // The timer may still be running or the overlay may be up, so the first screen waits
            // for a check each second.
            coverCheck_ = engine::run().clock().every(1000, [this] { coverCheck(); });
        }
    } catch (const std::exception&) {
    }
}

void main::coverCheck() {
    bool held = leaveui && (leaveui->resumeOn || leaveui->backgroundMode);
    // Returning leaves the interval running, so the same test comes again a second later.
    if (interstitialSkip == 0 || held) return;
    preloaderActive = false;
    coverCheck_.reset();
    startCover();
}

void main::startCover() {
    // Must come first: gameLayer belongs to frame 2, and addGameContent() finds no layer without
    // it.
    gotoAndStop(2);
    addGameContent("KcSkin");
    SoundPlayControl::playSoundMethod("bg", "BGM", 1000);
}

void main::maskAct() {
    addChild(blackMask);
    blackMask->doMask();
}

void main::addContent(const std::string& className, const engine::ContainerPtr& layer) {
    auto screen = ScreenRegistry::create(className);
    // Nothing was made under this name, so there is no init() and no layer change, though
    // addGameContent() has already run the mask.
    if (!screen) return;
    if (screen->name.empty()) screen->name = className;
    // Runs before the screen joins the layer, so init() cannot count on a parent or a stage; it
    // has also run when the missing layer below drops the screen.
    screen->init();
    if (!layer) {
        engine::log("[shell] no layer to add \"" + className + "\" to: the game view is not shown");
        return;
    }
    layer->addChild(screen);
}

void main::addGameContent(const std::string& className) {
    maskAct();
    addContent(className, gameLayer());
}

void main::addRemindContent(const std::string& className) { addContent(className, remindLayer()); }

void main::activateSound(bool activate) {
    auto music = musicBt();
    // Frame 2 of the button is the user's "off". Leaving here skips stopping as well as playing.
    if (!music || music->currentFrame() == 2) return;
    if (activate && currentFrame() != 1)
        SoundPlayControl::playSoundMethod("bg", "BGM", 1000);
    else
        SoundPlayControl::stopSoundMethod("bg");
}

void main::promotionLinkFollowed(Event& e) {
    engine::log(" +[EVENT]:" + e.type);
    // Remembers that the music was stopped for a link. Whichever of the return or the dismissal
    // comes first clears it, so the other does not start the music again.
    VelMoraOutClick = true;
    activateSound(false);
    if (auto* app = engine::App::current())
        activate_ = app->listen(Event::ACTIVATE, [this](Event& ev) { velmoraOnActivate(ev); });
}

void main::velMoreAppsClicked(Event& e) { promotionLinkFollowed(e); }
void main::velBannerClicked(Event& e) { promotionLinkFollowed(e); }

void main::velmoraOnActivate(Event&) {
    activate_.reset();
    if (VelMoraOutClick) {
        // With the resume panel up, its resume button turns the music on instead.
        if (!(leaveui && leaveui->resumeOn)) activateSound(true);
        VelMoraOutClick = false;
    }
}

void main::velMoreAppsDismissed(Event& e) {
    engine::log(" +[EVENT]:" + e.type);
    if (VelMoraOutClick) {
        activateSound(true);
        VelMoraOutClick = false;
    }
    // Undoes the hiding in btnLinkHandler().
    if (adMob) adMob->setVisibility(true);
}

void main::btnLinkHandler(Event* e) {
    engine::log("btnLinkHandler called");
    if (e) e->stopImmediatePropagation();
    if (adMob) adMob->setVisibility(false);
    VelMora::showMoreGamesApp(this);
}

engine::ContainerPtr main::gameLayer() const { return child<engine::DisplayObjectContainer>("gameLayer"); }
engine::ContainerPtr main::remindLayer() const {
    return child<engine::DisplayObjectContainer>("remindLayer");
}
engine::MovieClipPtr main::musicBt() const { return child<engine::MovieClip>("musicBt"); }
engine::MovieClipPtr main::pauseBt() const { return child<engine::MovieClip>("pauseBt"); }
engine::MovieClipPtr main::bar_content() const { return child<engine::MovieClip>("bar_content"); }

}  // namespace nimbleton
