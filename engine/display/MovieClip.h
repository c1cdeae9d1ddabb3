#pragma once
// A drawn, animated clip: frames from 1, play/stop/goto, frame actions that run each time the clip
// arrives at their frame, and timeline children that live from one keyframe to the next.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/display/Sprite.h"
#include "engine/display/Timeline.h"

namespace engine {

class MovieClip : public Sprite {
public:
    MovieClip();
    ~MovieClip() override;

    // Gives the clip its frames (the library does this when it makes a symbol) and shows frame 1.
    void setTimeline(std::shared_ptr<const Timeline> timeline, InstanceFactory factory);

    int currentFrame() const { return currentFrame_; }
    int totalFrames() const { return timeline_ ? timeline_->totalFrames : 1; }
    std::string currentLabel() const;
    bool isPlaying() const { return playing_; }
    // Like a button's enabled flag; the game reads it.
    bool enabled = true;

    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    void gotoAndStop(int frame);
    void gotoAndStop(const std::string& label);
    void gotoAndPlay(int frame);
    void gotoAndPlay(const std::string& label);
    void nextFrame();
    void prevFrame();
    // Frame number of a label, or 0.
    int frameOfLabel(const std::string& label) const;

    // One action per frame (a later one replaces it); nullptr removes it.
    void addFrameScript(int frame, std::function<void()> fn);

    void advanceFrame() override;

protected:
    // Hook for subclasses: called after the clip arrived at a frame and its actions ran.
    virtual void onFrameArrived(int frame) {}

private:
    std::shared_ptr<const Timeline> timeline_;
    InstanceFactory factory_;
    int currentFrame_ = 1;
    bool playing_ = true;
    bool firstTickDone_ = false;
    uint64_t gotoSerial_ = 0;
    int actionDepth_ = 0;
    std::map<int, std::function<void()>> scripts_;

    struct LayerState {
        int keyIndex = -1;
        std::unordered_map<std::string, std::shared_ptr<DisplayObject>> byId;
    };
    std::vector<LayerState> layerState_;

    void arrive(int frame);
    void showFrame(int frame);
    void runActions(int frame);
    void applySpec(DisplayObject& o, const InstanceSpec& s, const InstanceSpec* next, double t);
};

using MovieClipPtr = std::shared_ptr<MovieClip>;

}  // namespace engine
