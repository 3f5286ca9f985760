/*
 * Moves an object along a straight line on a countdown. Execuate records both ends and the time,
 * Update lowers the clock and places the mover, and the tick after the clock runs out runs the
 * action and removes the helper.
 */
#include "motion/MoveLerp.h"

#include <algorithm>
#include <utility>

#include "engine/core/Runtime.h"
#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {

void MoveLerp::Execuate(haul::Transform* _mover, haul::Transform* _target, float _timer,
                        std::function<void()> _action) {
    moveObject = _mover;
    defPos = moveObject->position();
    targetObject = _target;
    targetPos = targetObject->position();
    DoThis = std::move(_action);
    timer = defTimer = _timer;
}

void MoveLerp::Execuate(haul::Transform* _mover, haul::Vec3 _targetPos, float _timer,
                        std::function<void()> _action) {
    moveObject = _mover;
    defPos = moveObject->position();
    DoThis = std::move(_action);
    targetPos = _targetPos;
    timer = defTimer = _timer;
}

void MoveLerp::Update() {
    if (timer > 0) {
        // Time first: if the mover is gone the write below throws, but the
        // helper still finishes on time.
        timer -= haul::Time::deltaTime();
        lerpValue = 1 - timer / defTimer;
        // The last step usually overshoots: with 0.1 s left of 1 s, a 0.25 s frame gives 1.15, and
        // the clamp to 1 ends the move on the target.
        float t = std::clamp(lerpValue, 0.0f, 1.0f);
        moveObject->SetPosition(defPos + (targetPos - defPos) * t);
        return;
    }
    RunActionAndRemoveHelper(*this, DoThis);
}

}  // namespace TovikLibraryClasses
