#pragma once
#include <vector>

#include "driving/DriveEvents.h"
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

class DriveManager;

// Answers the drive: a knock-back shakes the view, buzzes and throws dust up
// at every wheel; turning hard raises dust at the rear wheels as it goes. It
// reads the drive manager's state, speed factor and steering and changes
// none of them.
class DriveFeedback : public haul::Component {
    HAUL_COMPONENT(DriveFeedback)
  public:
    haul::Ref<DriveManager> manager;  // none: the scene's drive manager
    // All the wheels; the last two are the rear ones that raise dust in a turn.
    std::vector<haul::Ref<haul::Transform>> wheels;
    float knockShake = 0.85f;
    float hardTurn = 20.0f;  // degrees per second of heading change
    float turnDustInterval = 0.14f;

    void Update() override;

    int knockBacks() const { return knockBacks_; }

    static void Describe(haul::TypeBuilder<DriveFeedback>& t);

  private:
    void KnockBack();
    void PuffAt(size_t wheel, float strength);

    DriveEvents lastState_ = DriveEvents::Idle;
    float lastTimer_ = 0;
    float turnDust_ = 0;  // seconds until the next puff of a hard turn
    int knockBacks_ = 0;
};
