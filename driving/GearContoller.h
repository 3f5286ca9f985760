#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Image.h"

class DriveManager;
class MoveSwipe;

// The two-position gear lever (0 reverse, 1 forward) and the steering wheel.
// Every frame it tells the drive manager which way to ramp the speed factor
// and hands it the swipe's steering value; while no finger is down the
// steering drifts back towards zero.
class GearContoller : public haul::Component {
    HAUL_COMPONENT(GearContoller)
  public:
    static constexpr float kKnobSeconds = 0.5f;
    static constexpr float kWheelDegreesPerUnit = -6.0f;
    static constexpr float kReturnPerSecond = 10.0f;
    static constexpr float kRestBand = 0.1f;

    std::vector<haul::Ref<haul::Transform>> GearPos;
    haul::Ref<haul::Transform> realGear;
    haul::Ref<DriveManager> _manager;
    haul::Ref<haul::Transform> Direksion;
    std::vector<haul::Ref<haul::Image>> gearNames;

    void Start() override;
    void Update() override;

    // A press on the lever: the knob starts for the other slot. Ignored while
    // it is still moving; the position changes when the knob arrives.
    void ChangeGear();

    int position() const { return gearPos; }
    bool changing() const { return gearChanging; }

    static void Describe(haul::TypeBuilder<GearContoller>& t);

  private:
    void Arrive(int position);

    int gearPos = 1;
    bool gearChanging = false;
    haul::Ref<MoveSwipe> _moveSwipe;
};
