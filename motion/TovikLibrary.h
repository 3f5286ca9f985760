#pragma once
// The in-house motion helpers. Each launcher makes a small helper object in
// the current scene that moves or turns a transform over a given time (or
// just waits), then runs the completion action and removes itself. The
// target pose is read at launch: moving the target later changes nothing.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace TovikLibraryClasses {

class TovikLibrary {
  public:
    TovikLibrary() = delete;

    // Moves _mover to _target's world position over _timer seconds. A none
    // mover or target throws haul::NullReferenceError to the caller.
    static void TovikMove(haul::Transform* _mover, haul::Transform* _target, float _timer,
                          std::function<void()> action);
    static void TovikMove(haul::Transform* _mover, haul::Vec3 _targetPos, float _timer,
                          std::function<void()> action);
    // Turns _rotater to rotObject's world rotation over _timer seconds.
    static void TovikRotate(haul::Transform* _rotater, haul::Transform* rotObject, float _timer,
                            std::function<void()> action);
    // Both at once; the action runs once, from the rotation. If the rotation
    // cannot start, the move is not made either.
    static void TovikMoveAndRotate(haul::Transform* _obj, haul::Transform* _targetOBJ, float _timer,
                                   std::function<void()> action);
    // Runs the action once _time seconds have passed.
    static void TovikCountDown(float _time, std::function<void()> action);
};

// The end of every helper: the completion action (if any), then the helper
// object goes. An action that throws does not keep the helper alive with its
// time used up, to fail again every frame: the helper goes anyway and the
// exception carries on to the engine's guard, which logs it. The action runs
// first, so it still sees the helper.
void RunActionAndRemoveHelper(haul::Component& helper, const std::function<void()>& action);

}  // namespace TovikLibraryClasses
