#pragma once
// The in-house motion helpers. Each launcher makes a small helper object in
// the current scene that moves or turns a transform over a given time (or
// just waits), then runs the completion action and removes itself. The
// target pose is read at launch: moving the target later changes nothing.
//
// Besides the launchers: formulas of motion under a gravity of 9.81 along
// -y (single precision, in a fixed order of operations, so that the same
// inputs give the same bits everywhere), joystick movement and facing, planar
// distances, scene switching, and placing UI over a world position.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/data/Template.h"

namespace haul {
class Camera;
}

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

    // ---- motion under gravity ----
    // The vertical speed after `time` seconds; `player` is not used.
    static float FallingVerticallySpeed(float time, float FirstSpeed, haul::Transform* player);
    // The height gained after `time` seconds of a throw up at FirstSpeed.
    static float FallingVerticallyHeight(float time, float FirstSpeed);
    // The offset after `time` seconds of a throw with X_Speed along world z
    // and Y_Speed up; x is always 0.
    static haul::Vec3 VerticalHorizontalPosition(float time, float X_Speed, float Y_Speed);
    // The flight time of a throw straight up at `speed` from StartY until it
    // comes down to EndY. When EndY is above the highest point this logs
    // "Speed is very low increase it!" as an error and returns 0.
    static float TimerCalculator(float StartY, float EndY, float speed);
    // The time to fall DesiredH from rest (NaN for a negative height);
    // `time` is not used.
    static float TimeIteration(float DesiredH, float time);
    // Hops _transform straight up from its local height and back on a clock
    // running similationSpeed times frame time, then runs the action. Only
    // the local y is driven. A none transform throws to the caller.
    static void JumpMe(haul::Transform* _transform, float firstSpeed, float similationSpeed,
                       std::function<void()> _action);

    // ---- joystick, distances, scenes ----
    // Moves `player` in the world x-z plane: stick right is +x, forward +z,
    // scaled by the frame time and _moveSpeed.
    static void JoystickMove(float _hor, float _ver, haul::Transform* player, float _moveSpeed);
    // As above, each axis scaled by the matching component of the unit vector
    // from the player towards the camera in the x-z plane (component by
    // component, not a rotation into the camera's frame).
    static void JoystickMove(float _hor, float _ver, haul::Transform* player, float _moveSpeed,
                             haul::Transform* _camera);
    // Turns `player` to face the stick (right 90, forward 0, left -90, back
    // -180); a stick at rest gives 90. Pitch and roll become 0.
    static void JoystickRotate(float _hor, float _ver, haul::Transform* player);
    // World distance in the x-z plane (the height is ignored).
    static float XYdistance(haul::Transform* _first, haul::Transform* _second);
    // World distance in the y-z plane (x is ignored).
    static float YZdistance(haul::Transform* _first, haul::Transform* _second);
    // Loads the next scene of the build after this frame, the last wrapping
    // to the first; RestartScene loads the current one again.
    static void NextScene();
    static void RestartScene();

    // ---- screen-space UI ----
    // Places a copy of _UI under `canvas` over the world position of _target
    // as _camMain sees it. The canvas must be a screen-space one (its world
    // coordinates are screen pixels). The copy's root needs an Image. On a
    // failure the "CreateUI" helper object stays behind.
    static void CreateScreenSpaceUI(const haul::TemplatePtr& _UI, haul::Transform* _target,
                                    haul::Transform* canvas, haul::Camera* _camMain);
    static void CreateScreenSpaceUI(const haul::TemplatePtr& _UI, haul::Vec3 _target,
                                    haul::Transform* canvas, haul::Camera* _camMain);
};

// The end of every helper: the completion action (if any), then the helper
// object goes. An action that throws does not keep the helper alive with its
// time used up, to fail again every frame: the helper goes anyway and the
// exception carries on to the engine's guard, which logs it. The action runs
// first, so it still sees the helper.
void RunActionAndRemoveHelper(haul::Component& helper, const std::function<void()>& action);

// The tick of the timed lerps (MoveLerp, RotateLerp). While time is left it
// takes the frame time off first, so a helper whose transform has gone still
// finishes on time, stores the progress 1 - left / total (not clamped) in
// lerpValue and returns true: the caller then poses its transform. Once the
// time is used up it ends the helper as above and returns false.
bool LerpTick(haul::Component& helper, float& timer, float defTimer, float& lerpValue,
              const std::function<void()>& action);

}  // namespace TovikLibraryClasses
