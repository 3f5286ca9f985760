#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace TovikLibraryClasses {

// Hops one object straight up from its local height and back along a
// ballistic curve, on a clock of its own speed; on the first tick below the
// start height it puts the object back there, runs the action and removes
// its own object. Made by TovikLibrary::JumpMe.
class JumpMe : public haul::Component {
    HAUL_COMPONENT(JumpMe)
  public:
    // A none transform throws haul::NullReferenceError with the object, the
    // speeds recorded and the start height and action not; such a helper
    // removes itself on its first tick without running anything.
    void Execuate(haul::Transform* _transform, float _firstSpeed, float similationSpeed,
                  std::function<void()> _action);

    void Update() override;

  private:
    std::function<void()> DoThis;
    haul::Ref<haul::Transform> moveObject;
    float timer = 0;
    float firstSpeed = 0;
    float simSpeed = 0;
    float defH = 0;
    bool launched = false;  // the launch got as far as the start height
};

}  // namespace TovikLibraryClasses
