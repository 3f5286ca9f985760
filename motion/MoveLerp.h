#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace TovikLibraryClasses {

// Moves one transform in a straight line, in world space, from where it was
// at launch to a target position, over a fixed time; then runs the action
// and removes its own object. Made by TovikLibrary::TovikMove.
class MoveLerp : public haul::Component {
    HAUL_COMPONENT(MoveLerp)
  public:
    // Reads both world positions now. A none mover or target throws
    // haul::NullReferenceError; whatever was set before that stays, and with
    // no time set the helper removes itself on its first tick.
    void Execuate(haul::Transform* _mover, haul::Transform* _target, float _timer,
                  std::function<void()> _action);
    void Execuate(haul::Transform* _mover, haul::Vec3 _targetPos, float _timer,
                  std::function<void()> _action);

    void Update() override;

  private:
    std::function<void()> DoThis;
    haul::Ref<haul::Transform> moveObject;
    haul::Ref<haul::Transform> targetObject;  // recorded only; the pose is read at launch
    haul::Vec3 defPos{0};
    haul::Vec3 targetPos{0};
    float timer = 0;
    float defTimer = 0;
    float lerpValue = 0;
};

}  // namespace TovikLibraryClasses
