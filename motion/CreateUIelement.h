#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/data/Template.h"

namespace haul {
class Camera;
}

namespace TovikLibraryClasses {

// Places one copy of a UI element over a world point and removes its own
// object, all within Execuate. Made by TovikLibrary::CreateScreenSpaceUI.
class CreateUIelement : public haul::Component {
    HAUL_COMPONENT(CreateUIelement)
  public:
    // Copies _UI under `canvas`, then moves the pivot of the copy's root
    // Image to the screen point of `pos` through `_camera`. A none template
    // or camera, or a copy whose root has no Image, throws
    // haul::NullReferenceError and leaves this helper's object in place (and
    // the unplaced copy, when one was made).
    void Execuate(const haul::TemplatePtr& _UI, haul::Vec3 pos, haul::Transform* canvas,
                  haul::Camera* _camera);
};

}  // namespace TovikLibraryClasses
