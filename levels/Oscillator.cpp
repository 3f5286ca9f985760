/*
 * Swings a transform about the pose it had on waking. Each unpaused frame adds to a private clock,
 * checks the distance to the camera and, when near enough, writes the pose the clock gives. Poses
 * are computed from the stored base rather than added up, so skipped frames leave no drift.
 */
#include "levels/Oscillator.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/Registry.h"
#include "engine/render/Camera.h"

void Oscillator::Awake() {
    basePosition_ = transform().localPosition();
    baseRotation_ = transform().localRotation();
    elapsed_ = 0;
    Place();
}

void Oscillator::Update() {
    if (paused_) return;
    elapsed_ += haul::Time::deltaTime();
    if (restBeyond > 0) {
        const haul::Camera* camera = haul::Camera::main();
        // Without a main camera the distance is measured from the world's origin.
        const haul::Vec3 seen = camera ? camera->transform().position() : haul::Vec3{0};
        if (!placed_) {
            worldBase_ = transform().position();
            placed_ = true;
        }
        const haul::Vec3 d = worldBase_ - seen;
        resting_ = glm::dot(d, d) > restBeyond * restBeyond;
        if (resting_) return;
    }
    Place();
}

void Oscillator::OnApplicationPause(bool paused) {
    paused_ = paused;
}

float Oscillator::SwingAt(double seconds) const {
    constexpr double kTau = 6.283185307179586;
    // Only the fraction of a cycle reaches the sine: at period 4 and phase 0, 5 seconds is 1.25
    // cycles, so 0.25, the peak of 1.
    double cycles = seconds / period + phase;
    return static_cast<float>(std::sin(kTau * (cycles - std::floor(cycles))));
}

void Oscillator::Place() {
    float s = SwingAt(elapsed_);
    transform().SetLocalPosition(basePosition_ + move * s);
    transform().SetLocalRotation(baseRotation_ * haul::QuatFromEuler(turn * s));
}

void Oscillator::Describe(haul::TypeBuilder<Oscillator>& t) {
    t.Field("move", &Oscillator::move)
        .Range(-100, 100)
        .Field("turn", &Oscillator::turn)
        .Range(-360, 360)
        .Field("period", &Oscillator::period)
        .Above(0, 3600)
        .Field("phase", &Oscillator::phase)
        .Range(0, 1)
        .Field("restBeyond", &Oscillator::restBeyond)
        .Range(0, 1e6)
        .State("resting", &Oscillator::resting_);
}
