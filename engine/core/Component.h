#pragma once
#include <coroutine>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace haul {

class GameObject;
class Transform;
class Routine;
struct Collision;

// Declares a component type's names; put it first in the class body.
#define HAUL_COMPONENT(Name)                \
  public:                                   \
    static const char* StaticTypeName() {   \
        return #Name;                       \
    }                                       \
    const char* TypeName() const override { \
        return #Name;                       \
    }

// Behaviour attached to a GameObject. The engine calls the hooks at fixed
// points of the frame (see Engine.h for the order), each inside a guard that
// logs an exception and lets the frame go on.
class Component : public Object {
  public:
    static const char* StaticTypeName() { return "Component"; }
    virtual const char* TypeName() const = 0;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnGUI() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Called just before the component is destroyed (its object going, or
    // the component alone); engine components release platform resources here.
    virtual void OnDestroy() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a frame routine owned by this component: it runs at once up to
    // its first co_await and dies with the component.
    void StartRoutine(Routine routine);

  private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

}  // namespace haul
