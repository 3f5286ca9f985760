/*
 * Stores both end positions at launch, then lets LerpTick advance the clock on each tick and
 * places the mover by the progress it returns.
 */
#include "motion/MoveLerp.h"

#include <algorithm>
#include <utility>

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
    if (!LerpTick(*this, timer, defTimer, lerpValue, DoThis)) return;
    // The last tick usually overshoots: 0.01 s left of 1 s, less a 0.02 s frame, gives 1.01, and
    // the clamp keeps the mover from passing the target.
    float t = std::clamp(lerpValue, 0.0f, 1.0f);
    moveObject->SetPosition(defPos + (targetPos - defPos) * t);
}

}  // namespace TovikLibraryClasses
