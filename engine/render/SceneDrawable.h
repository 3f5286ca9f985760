#pragma once
// What the render module asks of each component that puts something in the
// 3D scene.
#include "engine/render/Renderer.h"

namespace haul {

class Component;

class SceneDrawable {
  public:
    virtual ~SceneDrawable() = default;
    virtual const Component& component() const = 0;
    // Called once a frame while the component is active and enabled.
    virtual void Submit(Renderer& renderer) const = 0;
};

}  // namespace haul
