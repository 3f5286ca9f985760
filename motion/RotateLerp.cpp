/*
 * Stores both rotations at launch and blends between them by the progress LerpTick reports.
 */
#include "motion/RotateLerp.h"

#include <utility>

#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {

void RotateLerp::Execuate(haul::Transform* _rotater, haul::Transform* _target, float _timer,
                          std::function<void()> _action) {
    moveObject = _rotater;
    defRot = moveObject->rotation();
    targetObject = _target;
    targetRot = targetObject->rotation();
    DoThis = std::move(_action);
    timer = defTimer = _timer;
}

void RotateLerp::Update() {
    // On false the action has run and the helper was given to Destroy, so the last pose stands.
    if (!LerpTick(*this, timer, defTimer, lerpValue, DoThis)) return;
    moveObject->SetRotation(haul::Nlerp(defRot, targetRot, lerpValue));
}

}  // namespace TovikLibraryClasses
