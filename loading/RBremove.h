#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// Strips the rigid body of its own object at creation, for props placed from
// item templates as scenery.
class RBremove : public haul::Component {
    HAUL_COMPONENT(RBremove)
  public:
    void Awake() override;
    static void Describe(haul::TypeBuilder<RBremove>&) {}
};
