#include "motion/TovikLibrary.h"

#include <utility>

#include "engine/core/Runtime.h"
#include "motion/MoveLerp.h"
#include "motion/RotateLerp.h"
#include "motion/TimerCountDown.h"

namespace TovikLibraryClasses {

void TovikLibrary::TovikMove(haul::Transform* _mover, haul::Transform* _target, float _timer,
                             std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikMove");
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
    TovikRotate(_obj, _targetOBJ, _timer, std::move(action));
    TovikMove(_obj, _targetOBJ, _timer, nullptr);
}

void TovikLibrary::TovikCountDown(float _time, std::function<void()> action) {
    haul::GameObject* helper = haul::CreateGameObject("TovikCountDown");
    helper->AddComponent<TimerCountDown>()->Execuate(_time, std::move(action));
}

void RunActionAndRemoveHelper(haul::Component& helper, const std::function<void()>& action) {
    try {
        if (action) action();
    } catch (...) {
        haul::Destroy(&helper.gameObject());
        throw;
    }
    haul::Destroy(&helper.gameObject());
}

}  // namespace TovikLibraryClasses
