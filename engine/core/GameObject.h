#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace haul {

class Scene;

// A named node of the scene: a Transform plus components. Owned by its Scene.
class GameObject final : public Object {
  public:
    static const char* StaticTypeName() { return "GameObject"; }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    // Accepts 0 to 31 and throws ArgumentOutOfRangeError for anything else, leaving the layer as
    // it was.
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    // "Root/Child/Grandchild", for messages and lookups.
    std::string Path() const;

    // Adds a component; Awake runs at once when the object is active.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken before the move, which empties the unique_ptr.
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    // Adds a component made elsewhere (the scene loader); Awake is the caller's.
    Component* AttachUnawoken(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        // Searches in the order of attachment and matches derived types too, so asking for a base
        // class returns the first component that fits. Components marked destroyed can still be in
        // the list and are passed over.
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return destroyed_; }

  private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class Transform;
    // `componentRoom`: how many components (the Transform included) the
    // object will hold, so a loader's object asks the heap for its list once.
    GameObject(Scene& scene, std::string name, size_t componentRoom = 1);
    void Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy(bool parentActive);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Cached result of activeSelf_ combined with the parent's effective state.
    // RefreshActiveInHierarchy has to run after either changes, or this goes stale.
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    // Points into components_, where the constructor puts the transform first; it owns nothing.
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren() const {
    // Depth first, with this object before its children: a match deep under the first child wins
    // over one on the second child. Inactive objects are searched as well.
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (auto* t = child->gameObject().GetComponentInChildren<T>()) return t;
    return nullptr;
}

// Defined here rather than with Component because the body needs GameObject to be complete.
template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace haul
