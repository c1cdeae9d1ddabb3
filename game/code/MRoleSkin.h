#pragma once
// The pet choice: three pets (pet1 to pet3), the highlight choiseRect with one frame per pet, and
// the play button playBt. The choice is remembered for the run in MRoleSkin.petId.
#include "engine/core/RunValue.h"
#include "engine/core/Subscription.h"
#include "game/code/ScreenClip.h"

namespace nimbleton {

class MRoleSkin : public ScreenClip {
public:
    MRoleSkin();
    ~MRoleSkin() override;
    static engine::RunValue<MRoleSkin*> instanse;
    // The pet last chosen in this run; 0 until the first choice.
    static engine::RunValue<int> petId;
    // The pet taken when play is pressed before any choice in the run.
    static constexpr int DEFAULT_PET = 1;

    void construct() override;
    void init() override;

private:
    engine::Subscription press_;
    void pressed(engine::Event& e);
};

}  // namespace nimbleton
