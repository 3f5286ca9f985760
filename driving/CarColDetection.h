#pragma once
#include "engine/core/Collision.h"
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// On the truck's own object: a contact with anything tagged "Obstacle"
// starts the drive manager's knock-back.
class CarColDetection : public haul::Component {
    HAUL_COMPONENT(CarColDetection)
  public:
    void OnCollisionEnter(const haul::Collision& collision) override;

    static void Describe(haul::TypeBuilder<CarColDetection>&) {}
};
