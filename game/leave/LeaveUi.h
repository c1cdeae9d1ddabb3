#pragma once
// The leave and resume overlay, one per run, put on top of everything: the resume panel when the app
// went to the background (a tap resumes and turns the music on), the leave panel for the back and
// menu keys (yes exits the app, no closes). While it is on screen it shows the promotion banner
// inside the panel and hides the ad banner.
#include <memory>

#include "engine/core/Subscription.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "engine/events/EventSource.h"

namespace engine {
class App;
}

namespace nimbleton {

class AdMobController;

// What the overlay reads and calls on the shell it serves. A shell that lacks one of these
// members keeps the default: false, or nothing happens.
class LeaveUiShell {
public:
    virtual ~LeaveUiShell() = default;
    virtual bool shellPreloaderActive() const { return false; }
    virtual bool* shellChartBoostInterstitial() { return nullptr; }
    virtual void activateSound(bool on) {}
    virtual AdMobController* shellAdMob() const { return nullptr; }
};

class LeaveUi : public engine::EventSource {
public:
    static constexpr const char* LEAVEUI_RESUME_OPEN = "LEAVEUI_RESUME_OPEN";
    static constexpr const char* LEAVEUI_LEAVE_OPEN = "LEAVEUI_LEAVE_OPEN";
    static constexpr const char* LEAVEUI_RESUME_CLOSE = "LEAVEUI_RESUME_CLOSE";
    static constexpr const char* LEAVEUI_LEAVE_CLOSE = "LEAVEUI_LEAVE_CLOSE";
    // The panels' reference size.
    static constexpr int REF_WIDTH = 800;
    static constexpr int REF_HEIGHT = 480;

    // The shell is looked up as a LeaveUiShell; a shell that is not one counts as lacking every member.
    LeaveUi(std::shared_ptr<engine::DisplayObjectContainer> screen,
            std::shared_ptr<engine::DisplayObject> shell, int uiWidth = 0, int uiHeight = 0);
    ~LeaveUi() override;
    LeaveUi(const LeaveUi&) = delete;
    LeaveUi& operator=(const LeaveUi&) = delete;

    bool resumeOn = false;
    bool backgroundMode = false;

    int panelWidth() const { return panelWidth_; }
    int panelHeight() const { return panelHeight_; }
    double widthRatio() const { return double(panelWidth_) / REF_WIDTH; }
    double heightRatio() const { return double(panelHeight_) / REF_HEIGHT; }

    // The drawn overlay ("LeaveUiMc": resume_ui, leave_ui with leaveui_yes and leaveui_no).
    const engine::MovieClipPtr& clip() const { return clip_; }
    engine::MovieClipPtr resumePanel() const;
    engine::MovieClipPtr leavePanel() const;
    bool onScreen() const { return clip_ && clip_->parent() != nullptr; }

    void showLeavePanel();
    void displayResumeUI();
    void resume();
    // The leave panel's no button.
    void closeLeave();
    // The leave panel's yes button: the app ends as a user's exit would.
    void leave();

private:
    LeaveUiShell* shell() const;
    // Whether the pressed object is part of the promotion banner inside this overlay.
    bool onBanner(const engine::EventSource* target) const;
    AdMobController* adMob() const;
    void putOnTop();
    void enteredTree();
    void leftTree();
    void keyDown(engine::Event& e);
    void deactivated();

    std::weak_ptr<engine::DisplayObjectContainer> screen_;
    std::weak_ptr<engine::DisplayObject> shell_;
    int panelWidth_ = 0, panelHeight_ = 0;
    double screenWidth_ = 0, screenHeight_ = 0;
    engine::MovieClipPtr clip_;
    engine::Subscriptions appSubs_, clipSubs_, panelSubs_;
};

}  // namespace nimbleton
