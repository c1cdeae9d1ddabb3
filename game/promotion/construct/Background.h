#pragma once
// A background of the version-1 banner: the picture the auth answer names (image_h for
// "horizontal", image_v otherwise) over a hidden outline of its design size (780 x 300 or 300 x 780).
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/Sprite.h"

namespace nimbleton {

class Background : public engine::Sprite {
public:
    Background(const std::string& type, const nlohmann::json& authAnswer);
    double designWidth() const { return w_; }
    double designHeight() const { return h_; }
    // Takes the size width x height.
    void setSize(double width, double height);

private:
    std::shared_ptr<engine::Sprite> outline_, pic_;
    double w_ = 780, h_ = 300;
    engine::Subscription load_;
};

}  // namespace nimbleton
