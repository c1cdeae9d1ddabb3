/*
 * Moves a clip from frame to frame and builds its children from the timeline. After set-up, moves
 * go through arrive, which sets the frame, has showFrame bring the children into line, then runs
 * the frame's built-in actions, its script and the subclass hook. Any of these may send the clip
 * elsewhere, so gotoSerial_ counts arrivals and tells an outer run that it is out of date.
 * layerState_ remembers, for each layer, the keyframe on show and the children made for it, so
 * children can outlive a single frame.
 */
#include "engine/display/MovieClip.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

MovieClip::MovieClip() = default;
MovieClip::~MovieClip() = default;

// Fresh layer states have key index -1, so showFrame(1) builds whatever has a keyframe there. A
// clip of one frame starts out stopped.
void MovieClip::setTimeline(std::shared_ptr<const Timeline> timeline, InstanceFactory factory) {
    timeline_ = std::move(timeline);
    factory_ = std::move(factory);
    layerState_.assign(timeline_ ? timeline_->layers.size() : 0, LayerState{});
    currentFrame_ = 1;
    playing_ = totalFrames() > 1;
    showFrame(1);
    // Built-in actions of frame 1 run at once (a "stop" there holds the clip before it ever plays);
    // the game's own script for frame 1 runs at the clip's first frame tick.
    if (timeline_) {
        auto it = timeline_->actions.find(1);
        if (it != timeline_->actions.end()) {
            for (auto& a : it->second) {
                // Only these two verbs count here; a goto listed on frame 1 is followed only when
                // the clip reaches the frame through arrive.
                if (a == "stop") playing_ = false;
                else if (a == "play") playing_ = true;
            }
        }
    }
}

std::string MovieClip::currentLabel() const {
    if (!timeline_) return "";
    std::string best;
    int bestFrame = 0;
    for (auto& [label, f] : timeline_->labels) {
        // The nearest label at or before the current frame wins: with labels at 1 and 10, frame 7
        // gives the one at 1.
        if (f <= currentFrame_ && f > bestFrame) {
            best = label;
            bestFrame = f;
        }
    }
    return best;
}

int MovieClip::frameOfLabel(const std::string& label) const {
    if (!timeline_) return 0;
    auto it = timeline_->labels.find(label);
    return it == timeline_->labels.end() ? 0 : it->second;
}

void MovieClip::gotoAndStop(int frame) {
    // Set before arriving, so that a "play" action or a script on the target frame has the last
    // word.
    playing_ = false;
    arrive(frame);
}
void MovieClip::gotoAndPlay(int frame) {
    playing_ = true;
    arrive(frame);
}
void MovieClip::gotoAndStop(const std::string& label) {
    int f = frameOfLabel(label);
    if (f == 0) {
        log("[display] no frame label \"" + label + "\" in " + (className.empty() ? name : className));
        return;
    }
    gotoAndStop(f);
}
void MovieClip::gotoAndPlay(const std::string& label) {
    int f = frameOfLabel(label);
    if (f == 0) {
        log("[display] no frame label \"" + label + "\" in " + (className.empty() ? name : className));
        return;
    }
    gotoAndPlay(f);
}
void MovieClip::nextFrame() {
    playing_ = false;
    // On the last frame this only stops the clip: it does not wrap, and the frame's actions do not
    // run again.
    if (currentFrame_ < totalFrames()) arrive(currentFrame_ + 1);
}
void MovieClip::prevFrame() {
    playing_ = false;
    if (currentFrame_ > 1) arrive(currentFrame_ - 1);
}

void MovieClip::addFrameScript(int frame, std::function<void()> fn) {
    if (fn)
        scripts_[frame] = std::move(fn);
    else
        scripts_.erase(frame);
}

void MovieClip::advanceFrame() {
    Sprite::advanceFrame();
    // The first tick stays on the frame and runs just its script. arrive sets the flag too, so a
    // clip sent somewhere before its first tick does not run that frame's script twice.
    if (!firstTickDone_) {
        firstTickDone_ = true;
        auto it = scripts_.find(currentFrame_);
        if (it != scripts_.end()) {
            // Called through a copy, since the script may replace or remove its own entry with
            // addFrameScript.
            auto fn = it->second;
            fn();
        }
        return;
    }
    if (!playing_ || totalFrames() <= 1) return;
    int next = currentFrame_ >= totalFrames() ? 1 : currentFrame_ + 1;
    arrive(next);
}

void MovieClip::arrive(int frame) {
    frame = std::clamp(frame, 1, totalFrames());
    firstTickDone_ = true;
    ++gotoSerial_;
    currentFrame_ = frame;
    showFrame(frame);
    // A goto made inside an action nests another arrive. Past the limit the frame is still shown
    // but its actions are left out, which ends the chain; the outer runs then stop as well,
    // because the serial has moved on.
    if (actionDepth_ > 64) {
        log("[display] frame actions of " + (className.empty() ? name : className) + " go to each other endlessly");
        return;
    }
    ++actionDepth_;
    runActions(frame);
    --actionDepth_;
}

void MovieClip::runActions(int frame) {
    // Each step re-reads the clip: a goto inside an action wins over what follows it.
    uint64_t serial = gotoSerial_;
    auto hold = weak_from_this().lock();  // an action may drop the clip from the tree
    if (timeline_) {
        auto it = timeline_->actions.find(frame);
        if (it != timeline_->actions.end()) {
            auto actions = it->second;
            for (auto& a : actions) {
                if (a == "stop") {
                    playing_ = false;
                } else if (a == "play") {
                    playing_ = true;
                } else {
                    auto colon = a.find(':');
                    // "gotoAndPlay:12" gives the argument "12", all digits and so a frame number;
                    // "gotoAndPlay:walk" looks up a label. A label made only of digits cannot be
                    // reached this way.
                    std::string verb = a.substr(0, colon), arg = colon == std::string::npos ? "" : a.substr(colon + 1);
                    bool isNum = !arg.empty() && std::all_of(arg.begin(), arg.end(), ::isdigit);
                    if (verb == "gotoAndPlay") isNum ? gotoAndPlay(std::stoi(arg)) : gotoAndPlay(arg);
                    else if (verb == "gotoAndStop") isNum ? gotoAndStop(std::stoi(arg)) : gotoAndStop(arg);
                }
                // Even a goto to the same frame ends the list here, while one to an unknown label
                // moves nothing and the next action follows.
                if (gotoSerial_ != serial) return;
            }
        }
    }
    auto sit = scripts_.find(frame);
    if (sit != scripts_.end()) {
        auto fn = sit->second;
        fn();
        if (gotoSerial_ != serial) return;
    }
    onFrameArrived(frame);
}

void MovieClip::applySpec(DisplayObject& o, const InstanceSpec& s, const InstanceSpec* n, double t) {
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    if (n) {
        o.x = lerp(s.x, n->x);
        o.y = lerp(s.y, n->y);
        o.scaleX = lerp(s.scaleX, n->scaleX);
        o.scaleY = lerp(s.scaleY, n->scaleY);
        o.rotation = lerp(s.rotation, n->rotation);
        o.alpha = lerp(s.alpha, n->alpha);
    } else {
        o.x = s.x, o.y = s.y, o.scaleX = s.scaleX, o.scaleY = s.scaleY, o.rotation = s.rotation, o.alpha = s.alpha;
    }
    o.visible = s.visible;
    if (s.hasColor) o.colorTransform = s.color;
}

void MovieClip::showFrame(int frame) {
    if (!timeline_) return;
    std::vector<DisplayObjectPtr> order;
    for (size_t li = 0; li < timeline_->layers.size(); ++li) {
        const Layer& layer = timeline_->layers[li];
        LayerState& st = layerState_[li];
        int k = -1;
        // Takes the last keyframe at or before the frame, which relies on rising order; k stays -1
        // before the layer's first one.
        for (int i = 0; i < int(layer.keyframes.size()); ++i) {
            if (layer.keyframes[i].frame <= frame) k = i;
        }
        const Keyframe* kf = k >= 0 ? &layer.keyframes[k] : nullptr;
        const Keyframe* nextKf = (k >= 0 && k + 1 < int(layer.keyframes.size())) ? &layer.keyframes[k + 1] : nullptr;
        auto nextSpec = [&](const InstanceSpec& s) -> const InstanceSpec* {
            if (!s.tween || !nextKf) return nullptr;
            for (auto& n : nextKf->instances)
                if (n.id == s.id) return &n;
            return nullptr;
        };
        // Keyframes at 1 and 11 give t = 5 / 10 = 0.5 at frame 6.
        double t = (kf && nextKf) ? double(frame - kf->frame) / double(nextKf->frame - kf->frame) : 0;
        if (k == st.keyIndex) {
            if (kf) {
                for (auto& s : kf->instances) {
                    auto it = st.byId.find(s.id);
                    if (it == st.byId.end()) continue;
                    // A child the game took away stays away until the next keyframe.
                    if (it->second->parent() != this) continue;
                    // Between keyframes only tweened children are written, so a position the game
                    // gave to another child stands until the next keyframe.
                    if (const InstanceSpec* n = nextSpec(s)) applySpec(*it->second, s, n, t);
                    order.push_back(it->second);
                }
            }
            continue;
        }
        std::unordered_map<std::string, DisplayObjectPtr> next;
        const Keyframe* prevKf = (st.keyIndex >= 0 && st.keyIndex < int(layer.keyframes.size()))
                                     ? &layer.keyframes[st.keyIndex]
                                     : nullptr;
        if (kf) {
            for (auto& s : kf->instances) {
                DisplayObjectPtr obj;
                auto it = st.byId.find(s.id);
                const InstanceSpec* before = nullptr;
                if (prevKf)
                    for (auto& p : prevKf->instances)
                        if (p.id == s.id) before = &p;
                // A matching id is not enough to keep a child: it must still be on this clip and
                // have had the same symbol at the previous keyframe. A kept child is not
                // restarted, but takes its placement from the new keyframe. One the game took away
                // is made anew.
                if (it != st.byId.end() && it->second->parent() == this && before && before->symbol == s.symbol) {
                    obj = it->second;
                    applySpec(*obj, s, nextSpec(s), t);
                } else {
                    obj = factory_ ? factory_(s) : nullptr;
                    if (!obj) continue;
                    if (!s.name.empty()) obj->name = s.name;
                    applySpec(*obj, s, nextSpec(s), t);
                    // The new clip's frame actions run here, before it has been added to this one.
                    if (s.firstFrame > 0)
                        if (auto mc = std::dynamic_pointer_cast<MovieClip>(obj)) mc->gotoAndStop(s.firstFrame);
                }
                next[s.id] = obj;
                order.push_back(obj);
            }
        }
        for (auto& [id, obj] : st.byId) {
            // Dropped and replaced children leave; one the game has moved to another parent is not
            // touched.
            auto nit = next.find(id);
            if ((nit == next.end() || nit->second != obj) && obj->parent() == this) removeChild(obj.get());
        }
        st.byId = std::move(next);
        st.keyIndex = k;
    }
    // Timeline children sit below what the game added, in layer order.
    for (int i = 0; i < int(order.size()); ++i) {
        // Going up from 0 keeps the places below i settled, so i is a valid place to insert at and
        // the game's own children are pushed above.
        auto& o = order[i];
        if (o->parent() != this)
            addChildAt(o, i);
        else if (getChildIndex(o.get()) != i)
            setChildIndex(o, i);
    }
}

}  // namespace engine
