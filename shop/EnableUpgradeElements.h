#pragma once
#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// The pop-in of a newly bought upgrade element: for one second of frame time
// its local scale is its designed size times the curve. The shop enables the
// component at the purchase; elements bought on an earlier visit never run it.
class EnableUpgradeElements : public haul::Component {
    HAUL_COMPONENT(EnableUpgradeElements)
  public:
    // Scale factor by seconds since the purchase; 1 from 1 s on.
    haul::AnimationCurve _animationCurve;

    void Start() override;
    void Update() override;

    float elapsed() const { return timer; }

    static void Describe(haul::TypeBuilder<EnableUpgradeElements>& t);

  private:
    // Both are scales: the designed size, and the size applied last frame.
    haul::Vec3 localPos{0};
    haul::Vec3 currentPos{0};
    float timer = 0;
};
