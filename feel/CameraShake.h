#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// A small, decaying shake of what the camera on this object shows, after a
// knock (a knock-back, a hard landing). It moves only the picture (the
// camera's shake offset): the camera's transform, where the glide and its
// parent put it, and everything in the world stay where they are, and once
// the shake has died away the picture is exactly the unshaken one again.
// The wobble is a fixed sum of waves of the shake's own time, so a replay
// shakes alike.
class CameraShake : public haul::Component {
    HAUL_COMPONENT(CameraShake)
  public:
    float maxOffset = 0.22f;  // world units at full strength
    float maxAngle = 1.4f;    // degrees at full strength
    float decay = 1.5f;       // strength lost per second
    float frequency = 11.0f;  // waves per second

    // Adds to the shake's strength (0..1 in all).
    void Kick(float amount);
    // Kicks the shake of the main camera, if it has one.
    static void KickMain(float amount);

    float strength() const { return strength_; }

    void Update() override;
    void OnDisable() override;

    static void Describe(haul::TypeBuilder<CameraShake>& t);

  private:
    void Apply();

    float strength_ = 0;
    float time_ = 0;  // seconds of shaking since it last rested
};
