#pragma once
// The frames of a drawn clip: layers of keyframes with child instances, labels and frame actions.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Geom.h"

namespace engine {

class DisplayObject;

struct InstanceSpec {
    std::string symbol;  // class name to make
    std::string name;    // instance name ("" for anonymous)
    std::string id;      // identity across keyframes of one layer: the same id keeps the same object
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool visible = true;
    bool hasColor = false;
    ColorTransform color;
    bool tween = false;  // move towards the same id on the layer's next keyframe
    int firstFrame = 0;  // for clips: the frame to show and stop at (0: leave the clip as made)
};

struct Keyframe {
    int frame = 1;  // first frame of the keyframe
    std::vector<InstanceSpec> instances;
};

struct Layer {
    std::string name;
    std::vector<Keyframe> keyframes;  // by frame, ascending
};

struct Timeline {
    int totalFrames = 1;
    std::vector<Layer> layers;  // bottom first
    std::map<std::string, int> labels;
    // Built-in actions per frame: "stop", "play", "gotoAndPlay:N|label", "gotoAndStop:N|label".
    std::map<int, std::vector<std::string>> actions;
};

using InstanceFactory = std::function<std::shared_ptr<DisplayObject>(const InstanceSpec&)>;

}  // namespace engine
