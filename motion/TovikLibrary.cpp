/*
 * Launches the motion helpers and holds their shared tick and ending, beside stateless formulas
 * and direct changes to a transform or the scene. A motion launcher creates a named object, adds
 * one component and hands over the arguments through Execuate; from then on the component's own
 * Update does the work, and the launcher keeps no handle to it. The timed lerps come back here
 * each frame through LerpTick, which ends them through RunActionAndRemoveHelper. JoystickMove has
 * no helper: one call moves the player by one frame's share, so lasting motion needs a call every
 * frame.
 */
#include "motion/TovikLibrary.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "motion/CreateUIelement.h"
#include "motion/JumpMe.h"
#include "motion/MoveLerp.h"
#include "motion/RotateLerp.h"
#include "motion/TimerCountDown.h"

namespace TovikLibraryClasses {

void TovikLibrary::TovikMove(haul::Transform* _mover, haul::Transform* _target, float _timer,
                             std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikMove");
    // If Execuate throws on a none transform, the new object remains with its timer at 0 and no
    // action stored, so its first tick only removes it.
    helper->AddComponent<MoveLerp>()->Execuate(_mover, _target, _timer, std::move(action));
}

void TovikLibrary::TovikMove(haul::Transform* _mover, haul::Vec3 _targetPos, float _timer,
                             std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikMove");
    helper->AddComponent<MoveLerp>()->Execuate(_mover, _targetPos, _timer, std::move(action));
}

void TovikLibrary::TovikRotate(haul::Transform* _rotater, haul::Transform* rotObject, float _timer,
                               std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikRotate");
    helper->AddComponent<RotateLerp>()->Execuate(_rotater, rotObject, _timer, std::move(action));
}

void TovikLibrary::TovikMoveAndRotate(haul::Transform* _obj, haul::Transform* _targetOBJ,
                                      float _timer, std::function<void()> action) {
    // The rotation goes first because it reads both transforms and so throws before a move helper
    // exists. The move gets an empty action, which the ending skips; passing the action to both
    // would run it twice.
    TovikRotate(_obj, _targetOBJ, _timer, std::move(action));
    TovikMove(_obj, _targetOBJ, _timer, nullptr);
}

void TovikLibrary::TovikCountDown(float _time, std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikCountDown");
    helper->AddComponent<TimerCountDown>()->Execuate(_time, std::move(action));
}

// ---- motion under gravity: g = 9.81, g / 2 = 4.905, 2 g = 19.62 ----

float TovikLibrary::FallingVerticallySpeed(float time, float FirstSpeed, haul::Transform*) {
    return FirstSpeed + time * -9.81f;
}

float TovikLibrary::FallingVerticallyHeight(float time, float FirstSpeed) {
    // Thrown up at 9.81, this gives 4.905 after 1 s and is back at 0 after 2 s.
    return (time * time) * -4.905f + time * FirstSpeed;
}

haul::Vec3 TovikLibrary::VerticalHorizontalPosition(float time, float X_Speed, float Y_Speed) {
    return {0.0f, (time * -4.905f) * time + time * Y_Speed, time * X_Speed};
}

float TovikLibrary::TimerCalculator(float StartY, float EndY, float speed) {
    // Highest point, v * v / 2g above the start. At speed 9.81 from 0 to 0 it is 4.905; the rise
    // takes 1 s and the fall 1 s, so the result is 2.
    float apex = speed * speed / 19.62f + StartY;
    // Past this test apex - EndY is not negative, which keeps the root below from giving NaN.
    if (EndY > apex) {
        haul::Log::Error("Speed is very low increase it!");
        return 0;
    }
    float fall = std::pow((apex - EndY) * 2 / 9.81f, 0.5f);
    return speed / 9.81f + fall;
}

float TovikLibrary::TimeIteration(float DesiredH, float) {
    float r = (DesiredH + DesiredH) / 9.81f;
    return std::pow(r, 0.5f);
}

void TovikLibrary::JumpMe(haul::Transform* _transform, float firstSpeed, float similationSpeed,
                          std::function<void()> _action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikJump");
    // Inside this class plain JumpMe means the static method, so the component type needs its
    // namespace.
    helper->AddComponent<TovikLibraryClasses::JumpMe>()->Execuate(
        _transform, firstSpeed, similationSpeed, std::move(_action));
}

// ---- joystick, distances, scenes ----

namespace {
haul::Transform& Checked(haul::Transform* t, const char* what) {
    if (!t) throw haul::NullReferenceError(std::string("TovikLibrary: ") + what + " is none");
    return *t;
}
}  // namespace

void TovikLibrary::JoystickMove(float _hor, float _ver, haul::Transform* player, float _moveSpeed) {
    haul::Transform& p = Checked(player, "the player");
    float dt = haul::Time::deltaTime();
    p.SetPosition(p.position() + haul::Vec3(_hor * dt, 0.0f, _ver * dt) * _moveSpeed);
}

void TovikLibrary::JoystickMove(float _hor, float _ver, haul::Transform* player, float _moveSpeed,
                                haul::Transform* _camera) {
    haul::Transform& p = Checked(player, "the player");
    haul::Vec3 cam = Checked(_camera, "the camera").position();
    haul::Vec3 at = p.position();
    haul::Vec3 d(cam.x - at.x, 0.0f, cam.z - at.z);
    // A camera straight above (or below) gives no direction at all.
    float length = glm::length(d);
    // Dividing by a length near zero would blow up the direction; a zero vector leaves the player
    // in place instead. A camera offset of (3, 10, 4) gives (0.6, 0, 0.8).
    d = length > 1e-5f ? d / length : haul::Vec3(0.0f);
    float dt = haul::Time::deltaTime();
    p.SetPosition(at + haul::Vec3(_hor * dt * d.x, 0.0f, _ver * dt * d.z) * _moveSpeed);
}

void TovikLibrary::JoystickRotate(float _hor, float _ver, haul::Transform* player) {
    haul::Transform& p = Checked(player, "the player");
    // -_hor of a stick at rest is -0, and atan2(+0, -0) is pi: yaw 90.
    float yaw = std::atan2(_ver, -_hor) * 180.0f / 3.1415927f - 90.0f;
    // Stick right (1, 0) gives atan2(0, -1) = 180, less 90 is yaw 90; forward (0, 1) gives 90 - 90
    // = 0.
    p.SetEulerAngles({0.0f, yaw, 0.0f});
}

float TovikLibrary::XYdistance(haul::Transform* _first, haul::Transform* _second) {
    haul::Vec3 a = Checked(_first, "the first transform").position();
    haul::Vec3 b = Checked(_second, "the second transform").position();
    return glm::distance(haul::Vec3(a.x, 0.0f, a.z), haul::Vec3(b.x, 0.0f, b.z));
}

float TovikLibrary::YZdistance(haul::Transform* _first, haul::Transform* _second) {
    haul::Vec3 a = Checked(_first, "the first transform").position();
    haul::Vec3 b = Checked(_second, "the second transform").position();
    return glm::distance(haul::Vec3(0.0f, a.y, a.z), haul::Vec3(0.0f, b.y, b.z));
}

void TovikLibrary::NextScene() {
    // With three scenes, index 2 leads to 3 % 3 = 0, the first one.
    haul::SceneManager::LoadScene((haul::SceneManager::ActiveSceneIndex() + 1) %
                                  haul::SceneManager::SceneCount());
}

void TovikLibrary::RestartScene() {
    haul::SceneManager::LoadScene(haul::SceneManager::ActiveSceneIndex());
}

// ---- screen-space UI ----

void TovikLibrary::CreateScreenSpaceUI(const haul::TemplatePtr& _UI, haul::Transform* _target,
                                       haul::Transform* canvas, haul::Camera* _camMain) {
    // The helper exists before the target is read: a none target leaves it.
    haul::GameObject* helper = haul::CreateGameObject("CreateUI");
    auto* element = helper->AddComponent<CreateUIelement>();
    haul::Vec3 position = Checked(_target, "the target").position();
    element->Execuate(_UI, position, canvas, _camMain);
}

void TovikLibrary::CreateScreenSpaceUI(const haul::TemplatePtr& _UI, haul::Vec3 _target,
                                       haul::Transform* canvas, haul::Camera* _camMain) {
    haul::GameObject* helper = haul::CreateGameObject("CreateUI");
    helper->AddComponent<CreateUIelement>()->Execuate(_UI, _target, canvas, _camMain);
}

void RunActionAndRemoveHelper(haul::Component& helper, const std::function<void()>& action) {
    try {
        // Calling an empty std::function throws, hence the test. The lerps and the countdown pass
        // a function stored in the helper itself, so Destroy has to wait until the call is over.
        if (action) action();
    } catch (...) {
        haul::Destroy(&helper.gameObject());
        throw;
    }
    haul::Destroy(&helper.gameObject());
}

bool LerpTick(haul::Component& helper, float& timer, float defTimer, float& lerpValue,
              const std::function<void()>& action) {
    // With a total of 1 s and 0.25 s frames the progress runs 0.25, 0.5, 0.75, 1, and the action
    // follows on the fifth tick, one after the final pose. A total of 0 or less skips straight to
    // the action, so the division never sees a zero defTimer.
    if (timer > 0) {
        timer -= haul::Time::deltaTime();
        lerpValue = 1 - timer / defTimer;
        return true;
    }
    RunActionAndRemoveHelper(helper, action);
    return false;
}

}  // namespace TovikLibraryClasses
