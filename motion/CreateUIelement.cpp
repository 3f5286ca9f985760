/*
 * Places a copy of a UI template over a world point in one pass: copy, project the point, find the
 * Image and its RectTransform, set the position, then destroy the helper's object. The point is
 * projected once, so the copy does not follow it when the camera moves later.
 */
#include "motion/CreateUIelement.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace TovikLibraryClasses {

void CreateUIelement::Execuate(const haul::TemplatePtr& _UI, haul::Vec3 pos,
                               haul::Transform* canvas, haul::Camera* _camera) {
    haul::GameObject* copy = haul::Instantiate(_UI, canvas);
    if (!_camera) throw haul::NullReferenceError("CreateUIelement: the camera is none");
    haul::Vec3 p = _camera->WorldToScreenPoint(pos);
    auto* image = copy->GetComponent<haul::Image>();
    if (!image)
        throw haul::NullReferenceError("CreateUIelement: '" + copy->Path() + "' has no Image");
    auto* rect = image->GetComponent<haul::RectTransform>();
    if (!rect)
        throw haul::NullReferenceError("CreateUIelement: '" + copy->Path() +
                                       "' has no RectTransform");
    rect->SetPosition(p);
    haul::Destroy(&gameObject());
}

}  // namespace TovikLibraryClasses
