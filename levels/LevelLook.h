#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// The level's sky: the main camera takes these colours when the level is
// built, so a level at dusk or in the snow shows its own sky from the first
// frame. The level's sun, water and ground carry the rest of its look.
class LevelLook : public haul::Component {
    HAUL_COMPONENT(LevelLook)
  public:
    haul::Color skyTop{0.30f, 0.60f, 0.95f, 1};
    haul::Color skyHorizon{0.80f, 0.91f, 0.99f, 1};

    void Awake() override;

    static void Describe(haul::TypeBuilder<LevelLook>& t);
};
