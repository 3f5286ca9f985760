#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace TovikLibraryClasses {

// Turns one transform, in world space, from its rotation at launch to a
// target's rotation at launch over a fixed time; then runs the action and
// removes its own object. Made by TovikLibrary::TovikRotate.
class RotateLerp : public haul::Component {
    HAUL_COMPONENT(RotateLerp)
  public:
    // Reads both world rotations now. A none rotater or target throws
    // haul::NullReferenceError; with no time set the helper removes itself on
    // its first tick.
    void Execuate(haul::Transform* _rotater, haul::Transform* _target, float _timer,
                  std::function<void()> _action);

    void Update() override;

  private:
    std::function<void()> DoThis;
    haul::Ref<haul::Transform> moveObject;
    haul::Ref<haul::Transform> targetObject;  // recorded only; the pose is read at launch
    haul::Quat defRot{1, 0, 0, 0};
    haul::Quat targetRot{1, 0, 0, 0};
    float timer = 0;
    float defTimer = 0;
    float lerpValue = 0;
};

}  // namespace TovikLibraryClasses
