#pragma once
// The element of kind "scroll": a year wheel for the user's birth year. It starts on the birth year
// of an adult ("---" on its middle line until it first moves), turns by dragging or by holding its
// arrow buttons, and never goes past the current year.
#include <string>

#include "engine/display/MovieClip.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelScroll : public Scripted<VelScroll, VelEf> {
public:
    // The running sum that makes one step, and what a held arrow adds each frame.
    static constexpr int SENSITIVITY = 21;
    static constexpr int BUTTON_SPEED = 3;

    enum class Mode { Idle, Dragging, UpHeld, DownHeld };

    VelScroll();
    ~VelScroll() override;

    // The art "McScroll": btnUp, btnDown and the three-line text txt.
    engine::MovieClipPtr mc;
    int yearUser = 0;
    bool yearMoved = false;

    // The current calendar year minus yearUser.
    int userAge() const;
    // Starts the wheel again on the birth year of this age.
    void setAgeAdult(int age);
    int ageAdult() const { return ageAdult_; }
    int yearLimit() const { return yearLimit_; }
    Mode mode() const { return mode_; }
    bool prepared() const { return prepared_; }
    // The three lines as shown.
    std::string shownText() const;

    // One step of the wheel (−1 up, +1 down).
    void step(int d);
    // One frame of the wheel.
    void tick();

    void dispose() override;

    // yearUser, yearMoved, userAge (read), ageAdult (write); mc as an object.
    static const ScriptMembers<VelScroll>& scriptMembers();

private:
    void prepare();
    void draw(bool firstForm);
    void pressArrow(Mode held, int d);
    void pressWheel();
    void release();
    double pointerY() const;

    int ageAdult_ = 18;
    int yearLimit_ = 0;
    bool prepared_ = false;
    Mode mode_ = Mode::Idle;
    double sum_ = 0;
    double ref_ = 0;
};

}  // namespace nimbleton
