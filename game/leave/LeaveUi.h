#pragma once
// The leave and resume overlay. This first version keeps the facts the shell reads: whether the
// resume panel is up (never yet: the panels come with the full overlay) and whether the app is in
// the background, which it follows from the app's lifecycle notices.
#include <memory>

#include "engine/display/DisplayObjectContainer.h"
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

private:
    std::weak_ptr<engine::DisplayObjectContainer> screen_;
    std::weak_ptr<engine::DisplayObject> shell_;
    int panelWidth_ = 0, panelHeight_ = 0;
    double screenWidth_ = 0, screenHeight_ = 0;
    engine::App* app_ = nullptr;
};

}  // namespace nimbleton
