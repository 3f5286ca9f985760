/*
 * Start records the designed scale and Update multiplies it by the curve until the timer reaches
 * one second; Start has to come first, as localPos is zero before it.
 */
#include "shop/EnableUpgradeElements.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/Registry.h"

namespace {
constexpr float kPopInSeconds = 1.0f;
}  // namespace

void EnableUpgradeElements::Start() {
    localPos = transform().localScale();
    currentPos = localPos;
}

void EnableUpgradeElements::Update() {
    if (timer >= kPopInSeconds) return;
    // The first frame already counts its own delta: the curve is never read at 0.
    timer += haul::Time::deltaTime();
    const float factor = _animationCurve.Evaluate(timer);
    // Multiplies the designed scale, not the current one, so factors don't compound: 0.5 and then
    // 1 give half and then full size.
    currentPos = localPos * factor;
    transform().SetLocalScale(currentPos);
}

void EnableUpgradeElements::Describe(haul::TypeBuilder<EnableUpgradeElements>& t) {
    t.State("localPos", &EnableUpgradeElements::localPos)
        .State("currentPos", &EnableUpgradeElements::currentPos)
        .Field("_animationCurve", &EnableUpgradeElements::_animationCurve)
        .State("timer", &EnableUpgradeElements::timer);
}
