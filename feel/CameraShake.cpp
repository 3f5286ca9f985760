/*
 * Holds one strength that kicks raise and frames wear down, and turns it into an offset and angles
 * for the Camera on the same object. Kick, Update and OnDisable all end in Apply, the one place
 * that writes to the camera. The waves' time moves on in Update only, so a kick changes how far
 * the picture swings but not where the waves stand.
 */
#include "feel/CameraShake.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "feel/FeelClock.h"

namespace {
constexpr float kTau = 6.2831853f;

// Two waves of unrelated frequencies per axis: irregular, but the same
// every time.
float Wobble(float t, float frequency, float phase) {
    // The weights add up to 1, so the result stays within -1..1 and maxOffset and maxAngle are
    // real limits on each axis.
    return 0.62f * std::sin(kTau * frequency * t + phase) +
           0.38f * std::sin(kTau * frequency * 2.31f * t + phase * 1.7f + 0.9f);
}
}  // namespace

void CameraShake::Kick(float amount) {
    if (amount <= 0) return;
    strength_ = std::min(1.0f, strength_ + amount);
    Apply();
}

void CameraShake::KickMain(float amount) {
    haul::Camera* camera = haul::Camera::main();
    if (!camera) return;
    // OnDisable has put the picture to rest; a kick on a disabled shake would displace it again.
    if (CameraShake* shake = camera->GetComponent<CameraShake>();
        shake && shake->isActiveAndEnabled())
        shake->Kick(amount);
}

void CameraShake::Update() {
    if (strength_ <= 0) return;
    const float dt = FeelDeltaTime();
    // With no time passing, the camera keeps the shake it was last given.
    if (dt <= 0) return;
    time_ += dt;
    // At the default decay of 1.5 a full shake is over in about 0.67 seconds.
    strength_ = std::max(0.0f, strength_ - decay * dt);
    Apply();
}

void CameraShake::OnDisable() {
    strength_ = 0;
    Apply();
}

void CameraShake::Apply() {
    haul::Camera* camera = GetComponent<haul::Camera>();
    if (!camera) return;
    if (strength_ <= 0) {
        // At rest the picture is the camera's own, to the last bit.
        strength_ = 0;
        // The next shake starts from the same point of the waves, however long this one lasted.
        time_ = 0;
        camera->SetShake(haul::Vec3(0), haul::Vec3(0));
        return;
    }
    // Strength squared: a knock is felt at once and dies away softly.
    const float s = strength_ * strength_;
    const float t = time_;
    const haul::Vec3 offset{Wobble(t, frequency, 0.0f), Wobble(t, frequency, 2.1f),
                            0.3f * Wobble(t, frequency, 4.4f)};
    const haul::Vec3 angles{Wobble(t, frequency * 0.8f, 1.3f), Wobble(t, frequency * 0.8f, 3.7f),
                            Wobble(t, frequency * 0.8f, 5.2f)};
    // At strength 0.5, s is 0.25, so the default maxOffset of 0.22 allows 0.055 units.
    camera->SetShake(offset * (maxOffset * s), angles * (maxAngle * s));
}

void CameraShake::Describe(haul::TypeBuilder<CameraShake>& t) {
    t.Field("maxOffset", &CameraShake::maxOffset)
        .Range(0, 10)
        .Field("maxAngle", &CameraShake::maxAngle)
        .Range(0, 45)
        .Field("decay", &CameraShake::decay)
        .Above(0, 100)
        .Field("frequency", &CameraShake::frequency)
        .Above(0, 200)
        .State("strength", &CameraShake::strength_);
}
