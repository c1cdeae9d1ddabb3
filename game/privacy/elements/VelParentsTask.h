#pragma once
// The element of kind "prtask": an arithmetic task that keeps children away from the consent
// choices. A product (form 1) or a missing number (form 2) with six answer buttons; `state` tells the
// script what the last press was.
#include <string>

#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/privacy/elements/VelEf.h"

namespace nimbleton {

class VelParentsTask : public Scripted<VelParentsTask, VelEf> {
public:
    static constexpr int WAITING = -1;
    static constexpr int RIGHT = 1;
    static constexpr int WRONG_AGAIN = 2;
    static constexpr int WRONG_END = 3;
    static constexpr int ANSWERS = 6;

    VelParentsTask();

    // The art "McParentsTask": txt_task, txt_X, txt_wrong and the answer buttons b0 to b5.
    engine::MovieClipPtr mc;
    int state = WAITING;
    int result = 0;
    int errorK = 0;
    int errorMax = 2;

    // 1 or 2; any value makes a new task at once (form 2 for 2, form 1 otherwise).
    void setVersion(int v);
    int version() const { return version_; }
    // A new task of the current form.
    void makeTask();
    // A press on the art: the pressed object must be a clip that holds a text "txt".
    void answer(engine::DisplayObject* pressed);

    void dispose() override;

    // state, result (read), errorK, errorMax, version (write); mc as an object.
    static const ScriptMembers<VelParentsTask>& scriptMembers();

private:
    engine::TextFieldPtr field(const std::string& name) const;
    engine::TextFieldPtr answerField(int i) const;
    void productTask();
    void missingNumberTask();
    // The right answer on one button drawn at random, over whatever that button showed.
    void placeResult();

    int version_ = 1;
};

}  // namespace nimbleton
