/*
 * Keeps one clip holding the resume and leave panels and puts it over the screen when the app goes
 * to the background or a back or menu key comes. Putting the clip on stage and taking it off drive
 * the rest: enteredTree() places it, shows the promotion banner and hides the ad, and leftTree()
 * reverses the last two. So the methods that open or close a panel just add or remove the clip and
 * set resumeOn, which decides whether a press resumes. The shell is reached through a weak pointer
 * and may be gone.
 */
#include "game/leave/LeaveUi.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/time/Clock.h"
#include "game/ads/AdMobController.h"
#include "game/code/Press.h"
#include "game/promotion/VelMora.h"
#include "game/promotion/construct/McVelmoraBanner.h"

namespace nimbleton {

using engine::Event;

LeaveUi::LeaveUi(std::shared_ptr<engine::DisplayObjectContainer> screen,
                 std::shared_ptr<engine::DisplayObject> shell, int uiWidth, int uiHeight)
    : screen_(screen), shell_(shell) {
    // A size of 0 means "work it out" from 800 by 480: a width of 400 gives 400 * 480 / 800 = 240
    // high, and a height of 240 gives 400 wide. With both 0 the width is 95% of the design width;
    // with both given the proportions may differ.
    if (uiWidth == 0 && uiHeight == 0) {
        panelWidth_ = int(engine::Stage::DESIGN_WIDTH * 0.95);
        panelHeight_ = int(double(panelWidth_) * REF_HEIGHT / REF_WIDTH);
    } else if (uiHeight == 0) {
        panelWidth_ = uiWidth;
        panelHeight_ = int(double(uiWidth) * REF_HEIGHT / REF_WIDTH);
    } else if (uiWidth == 0) {
        panelWidth_ = int(double(REF_WIDTH) * uiHeight / REF_HEIGHT);
        panelHeight_ = uiHeight;
    } else {
        panelWidth_ = uiWidth;
        panelHeight_ = uiHeight;
    }
    screenWidth_ = screen && screen->stage() ? screen->stage()->stageWidth() : engine::Stage::DESIGN_WIDTH;
    screenHeight_ = screen && screen->stage() ? screen->stage()->stageHeight() : engine::Stage::DESIGN_HEIGHT;

    clip_ = engine::run().library().createAs<engine::MovieClip>("LeaveUiMc");
    if (!clip_) {
        engine::log("[LEAVEUI] the art \"LeaveUiMc\" is not in the library");
        // An empty clip stands in, so clip_ is usable below; both panels are then null, hence the
        // checks.
        clip_ = std::make_shared<engine::MovieClip>();
    }
    clip_->name = "leaveui";
    clip_->stop();
    for (auto& panel : {resumePanel(), leavePanel()}) {
        if (!panel) continue;
        panel->scaleX = widthRatio();
        panel->scaleY = heightRatio();
        panel->visible = false;
    }
    if (auto yes = leavePanel() ? leavePanel()->child<engine::DisplayObject>("leaveui_yes") : nullptr)
        panelSubs_ += press::on(yes, [this](Event& e) {
            e.stopPropagation();
            leave();
        });
    if (auto no = leavePanel() ? leavePanel()->child<engine::DisplayObject>("leaveui_no") : nullptr)
        panelSubs_ += press::on(no, [this](Event& e) {
            e.stopPropagation();
            closeLeave();
        });
    // The dim behind the panels catches presses, so nothing under the overlay is pressed; on the
    // resume panel a press anywhere but on the banner resumes. A press on the banner stays there: its
    // thumb asks the grown-ups' check at the release, and the store page follows on a pass.
    panelSubs_ += press::on(clip_, [this](Event& e) {
        if (resumeOn && !onBanner(e.target)) resume();
    });

    if (auto* app = engine::App::current()) {
        appSubs_ += app->stage().listen(engine::KeyboardEvent::KEY_DOWN, [this](Event& e) { keyDown(e); });
        appSubs_ += app->listen(Event::DEACTIVATE, [this](Event&) { deactivated(); });
        appSubs_ += app->listen(Event::EXITING, [this](Event&) {
            if (auto* s = this->shell()) s->activateSound(false);
        });
        appSubs_ += app->listen(Event::ACTIVATE, [this](Event&) {
            backgroundMode = false;
            engine::log("onActivate");
        });
    }
    clip_->visible = false;
    clipSubs_ += clip_->listen(Event::ADDED_TO_STAGE, [this](Event& e) {
        // The target check lets the clip's own arrival count, not that of an object inside it.
        if (e.target == clip_.get()) enteredTree();
    });
    clipSubs_ += clip_->listen(Event::REMOVED_FROM_STAGE, [this](Event& e) {
        if (e.target == clip_.get()) leftTree();
    });
}

LeaveUi::~LeaveUi() {
    // Cleared first, or removing the clip would call leftTree() on an overlay being destroyed.
    clipSubs_.clear();
    if (clip_) clip_->removeFromParent();
}

engine::MovieClipPtr LeaveUi::resumePanel() const { return clip_ ? clip_->child<engine::MovieClip>("resume_ui") : nullptr; }
engine::MovieClipPtr LeaveUi::leavePanel() const { return clip_ ? clip_->child<engine::MovieClip>("leave_ui") : nullptr; }

bool LeaveUi::onBanner(const engine::EventSource* target) const {
    const auto& banner = BannerState::get().back;
    if (!banner || banner->parent() != clip_.get()) return false;
    // Climbs from the pressed object to clip_; the banner itself or anything inside it counts. A
    // target that is no display object ends the loop at once.
    for (auto* o = dynamic_cast<const engine::DisplayObject*>(target); o && o != clip_.get(); o = o->parent())
        if (o == banner.get()) return true;
    return false;
}

// Null when the shell is gone or is not a LeaveUiShell. The lock ends with this call, so use the
// pointer at once and do not store it.
LeaveUiShell* LeaveUi::shell() const { return dynamic_cast<LeaveUiShell*>(shell_.lock().get()); }

AdMobController* LeaveUi::adMob() const {
    auto* s = shell();
    auto* ad = s ? s->shellAdMob() : nullptr;
    return ad && ad->isSupported() ? ad : nullptr;
}

void LeaveUi::putOnTop() {
    if (auto screen = screen_.lock()) screen->addChild(clip_);
}

void LeaveUi::enteredTree() {
    clip_->visible = true;
    clip_->x = (screenWidth_ - panelWidth_) / 2;
    clip_->y = (screenHeight_ - panelHeight_) / 2;
    if (auto dim = clip_->child<engine::DisplayObject>("dim")) {
        // Cancels the centring so the dim starts at the screen's corner: a 1000-wide panel on a
        // 1200-wide screen sits at 100, the dim at -100.
        dim->x = -clip_->x;
        dim->y = -clip_->y;
    }
    const double wr = widthRatio(), hr = heightRatio();
    // k brings 780 down to 386 and q brings 300 down to 148, so 742 becomes about 367 and 264
    // about 130 before the panel's own ratios apply.
    const double k = 386.0 / 780, q = 148.0 / 300;
    VelMora::show("horizontal", 206 * wr, 300 * hr, 386 * wr, 148 * hr, clip_.get(), 20 * k * wr, 20 * q * hr,
                  742 * k * wr, 264 * q * hr, 242 * k * wr);
    if (auto* ad = adMob()) ad->setVisibility(false);
}

void LeaveUi::leftTree() {
    clip_->visible = false;
    VelMora::hide();
    if (auto* ad = adMob()) ad->setVisibility(true);
}

void LeaveUi::keyDown(Event& e) {
    auto* key = dynamic_cast<engine::KeyboardEvent*>(&e);
    if (!key) return;
    if (key->keyCode == engine::Keys::BACK) {
        // The back key never closes the app: the leave panel asks first.
        e.preventDefault();
        putOnTop();
        showLeavePanel();
    } else if (key->keyCode == engine::Keys::MENU) {
        putOnTop();
        showLeavePanel();
    } else if (key->keyCode != engine::Keys::SEARCH) {
        if (auto* s = shell()) s->activateSound(false);
    }
}

void LeaveUi::showLeavePanel() {
    dispatchEvent(LEAVEUI_LEAVE_OPEN);
    if (auto p = leavePanel()) p->visible = true;
    if (auto p = resumePanel()) p->visible = false;
    // From here a press beside the buttons no longer resumes, and going to the background can open
    // the resume panel again.
    resumeOn = false;
}

void LeaveUi::leave() {
    engine::log("[LEAVEUI] leave");
    if (auto* app = engine::App::current()) app->exitApp();
}

void LeaveUi::closeLeave() {
    dispatchEvent(LEAVEUI_LEAVE_CLOSE);
    clip_->removeFromParent();
    resumeOn = false;
}

void LeaveUi::deactivated() {
    backgroundMode = true;
    auto* s = shell();
    bool* chartBoost = s ? s->shellChartBoostInterstitial() : nullptr;
    // The preloader or a pending interstitial keeps the panel away. The interstitial flag is
    // cleared below, so it holds back one trip to the background.
    const bool held = (s && s->shellPreloaderActive()) || (chartBoost && *chartBoost);
    if (!held && !resumeOn) displayResumeUI();
    if (chartBoost) *chartBoost = false;
}

void LeaveUi::displayResumeUI() {
    engine::log("[LEAVEUI] displayResumeUIonResumeUI");
    if (auto* s = shell()) s->activateSound(false);
    putOnTop();
    dispatchEvent(LEAVEUI_RESUME_OPEN);
    if (auto p = leavePanel()) p->visible = false;
    if (auto p = resumePanel()) p->visible = true;
    resumeOn = true;
}

void LeaveUi::resume() {
    dispatchEvent(LEAVEUI_RESUME_CLOSE);
    if (auto p = resumePanel()) p->visible = false;
    clip_->removeFromParent();
    resumeOn = false;
    if (auto* s = shell()) s->activateSound(true);
}

}  // namespace nimbleton
