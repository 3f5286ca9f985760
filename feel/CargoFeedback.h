#pragma once
#include "engine/core/Collision.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// On every cargo item, beside its ItemData: answers its landing and its loss.
// The first landing after a drop during loading shows "+$price" where it
// lands; its loss (the first touch of ground tagged "Respawn", the rule the
// item's own loss follows) shows "−$price" and buzzes; a landing at speed
// shakes the view and raises dust. Nothing here changes the item.
class CargoFeedback : public haul::Component {
    HAUL_COMPONENT(CargoFeedback)
  public:
    float hardLanding = 4.0f;  // downward speed at impact, world units per second
    float fullShakeSpeed = 12.0f;
    float minShake = 0.18f;     // the shake of a landing just hard enough
    float thudInterval = 0.3f;  // seconds between two thuds of one item

    void Update() override;
    void OnCollisionEnter(const haul::Collision& collision) override;

    // The item's price from the loading manager's price list; 0 without one.
    int Price() const;
    bool landed() const { return landed_; }
    bool lostShown() const { return lostShown_; }

    static void Describe(haul::TypeBuilder<CargoFeedback>& t);

  private:
    void Thud(float impactSpeed);

    haul::Vec3 lastVelocity_{0};  // the body's at the end of the last frame
    bool landed_ = false;
    bool lostShown_ = false;
    double lastThud_ = -1e9;
};
