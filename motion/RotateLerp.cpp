/*
 * Turns an object over a fixed time by blending two rotations recorded at launch. The action and
 * the helper's removal come one tick after the clock runs out.
 */
#include "motion/RotateLerp.h"

#include <utility>

#include "engine/core/Runtime.h"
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
    // A time of 0 or less skips the turn, leaving the rotater as it was.
    if (timer > 0) {
        // Time first, as in MoveLerp: a vanished rotater still finishes on time.
        timer -= haul::Time::deltaTime();
        // With 0.5 s left of 2 s this gives 0.75.
        lerpValue = 1 - timer / defTimer;
        moveObject->SetRotation(haul::Nlerp(defRot, targetRot, lerpValue));
        return;
    }
    RunActionAndRemoveHelper(*this, DoThis);
}

}  // namespace TovikLibraryClasses
