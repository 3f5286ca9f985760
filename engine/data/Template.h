#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace haul {

class GameObject;
class Scene;
class Transform;

// An object tree kept as data, instantiated on demand (an item, a button).
class Template {
  public:
    virtual ~Template() = default;
    virtual const std::string& path() const = 0;
};
using TemplatePtr = std::shared_ptr<const Template>;

// A copy of the template in the current scene, under `parent` if given, with
// the template's own local pose. Awake runs on the new objects at once.
GameObject* Instantiate(const TemplatePtr& templ, Transform* parent = nullptr);
// As above, at the root, at a world position, keeping the template's rotation.
GameObject* Instantiate(const TemplatePtr& templ, const Vec3& position);
// A copy at the root of `scene` that is never woken: for checks and tools that
// read what a template holds (a scratch scene, not the running one).
GameObject* CopyUnwoken(const TemplatePtr& templ, Scene& scene);

}  // namespace haul
