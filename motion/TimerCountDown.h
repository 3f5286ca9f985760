#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace TovikLibraryClasses {

// Counts a time down, frame by frame, then runs the action and removes its
// own object. Made by TovikLibrary::TovikCountDown.
class TimerCountDown : public haul::Component {
    HAUL_COMPONENT(TimerCountDown)
  public:
    void Execuate(float _timer, std::function<void()> action);

    void Update() override;

  private:
    float time = 0;
    std::function<void()> _action;
};

}  // namespace TovikLibraryClasses
