#include "motion/TimerCountDown.h"

#include <utility>

#include "engine/core/Runtime.h"
#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {

void TimerCountDown::Execuate(float _timer, std::function<void()> action) {
    _action = std::move(action);
    time = _timer;
}

void TimerCountDown::Update() {
    // Counting down to zero still takes one more frame before the action.
    if (time >= 0) {
        time -= haul::Time::deltaTime();
        return;
    }
    RunActionAndRemoveHelper(*this, _action);
}

}  // namespace TovikLibraryClasses
