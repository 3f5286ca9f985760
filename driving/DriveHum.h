#pragma once
#include "engine/audio/SoundComponents.h"
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

class DriveManager;

// The truck's engine and wheel hum: the two loops play while the drive runs
// (driving or knocked back) and stop with it, their level following the
// speed factor: its share of the forward limit, or of the reverse one
// when backing.
class DriveHum : public haul::Component {
    HAUL_COMPONENT(DriveHum)
  public:
    haul::Ref<DriveManager> manager;  // none: the scene's drive manager
    haul::Ref<haul::SoundLoop> engine;
    haul::Ref<haul::SoundLoop> wheels;

    void Update() override;

    // The level the loops get for a speed factor.
    static float LevelOf(float speedFactor);

    static void Describe(haul::TypeBuilder<DriveHum>& t);

  private:
    bool running_ = false;
    bool applied_ = false;  // the loops were switched at least once
};
