#include "motion/JumpMe.h"

#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {

void JumpMe::Execuate(haul::Transform* _transform, float _firstSpeed, float similationSpeed,
                      std::function<void()> _action) {
    moveObject = _transform;
    firstSpeed = _firstSpeed;
    simSpeed = similationSpeed;
    defH = moveObject->localPosition().y;
    DoThis = std::move(_action);
    launched = true;
}

void JumpMe::Update() {
    if (!launched) {
        // Nothing to move and no action: the half-made helper just goes.
        haul::Destroy(&gameObject());
        return;
    }
    timer += haul::Time::deltaTime() * simSpeed;
    float h = TovikLibrary::FallingVerticallyHeight(timer, firstSpeed);
    if (!(h < 0)) {
        // Flying (h exactly 0 is not a landing). Only y is driven: x and z
        // are read back, so other motion in them carries on.
        haul::Vec3 p = moveObject->localPosition();
        moveObject->SetLocalPosition({p.x, defH + h, p.z});
        return;
    }
    // Landed. If the object has gone meanwhile the helper still finishes on
    // time; the missing object is reported after the action has run.
    haul::Transform* object = moveObject.Get();
    if (object) {
        haul::Vec3 p = object->localPosition();
        object->SetLocalPosition({p.x, defH, p.z});
    }
    RunActionAndRemoveHelper(*this, DoThis);
    if (!object) throw haul::NullReferenceError("the jumping object was destroyed during its jump");
}

}  // namespace TovikLibraryClasses
