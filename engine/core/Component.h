#pragma once
#include <coroutine>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace haul {

class GameObject;
class Transform;
class Routine;
struct Collision;

// The hooks the engine calls on its own, frame after frame or on an event
// that reaches every component. Each scene keeps one list per listed hook,
// holding only the components whose type overrides it, so a Transform or a
// component of plain data is never visited by the frame loop.
enum class Hook : uint8_t {
    Start,  // its list: components still to start (those with Start or Update)
    Update,
    OnGUI,
    OnApplicationPause,
    OnCollisionEnter,  // no list: physics delivers contacts to the two objects
};
inline constexpr int kListedHookCount = 4;  // Start .. OnApplicationPause
using HookMask = uint8_t;
constexpr HookMask HookBit(Hook h) {
    return static_cast<HookMask>(1u << static_cast<unsigned>(h));
}

// What a component class declares about itself: its own type (to catch a
// class that derives from a component without declaring itself) and the hooks
// it overrides.
struct ComponentKind {
    const std::type_info* type;
    HookMask hooks;
};

// Declares a component type's names and hooks; put it first in the class body.
#define HAUL_COMPONENT(Name)                                                                      \
  public:                                                                                         \
    static const char* StaticTypeName() {                                                         \
        return #Name;                                                                             \
    }                                                                                             \
    const char* TypeName() const override {                                                       \
        return #Name;                                                                             \
    }                                                                                             \
    ::haul::ComponentKind Kind() const override {                                                 \
        using Self = std::remove_cvref_t<decltype(*this)>;                                        \
        constexpr ::haul::HookMask hooks =                                                        \
            ::haul::HooksFromMembers<decltype(&Self::Start), decltype(&Self::Update),             \
                                     decltype(&Self::OnGUI), decltype(&Self::OnApplicationPause), \
                                     decltype(&Self::OnCollisionEnter)>();                        \
        return {&typeid(Self), hooks};                                                            \
    }

// Behaviour attached to a GameObject. The engine calls the hooks at fixed
// points of the frame (see Engine.h for the order), each inside a guard that
// logs an exception and lets the frame go on.
class Component : public Object {
  public:
    static const char* StaticTypeName() { return "Component"; }
    virtual const char* TypeName() const = 0;
    virtual ComponentKind Kind() const = 0;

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
    // The hierarchy changed around a live component (awoken or not yet): its
    // transform or one above it was given another parent, or a child was
    // added to or taken from its own transform (created under it, re-parented,
    // destroyed). Whoever keeps what it found in the tree marks it stale here
    // instead of searching the tree every frame.
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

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

    // Whether this component's type overrides `hook` (known once attached).
    bool HasHook(Hook hook) const { return (hooks_ & HookBit(hook)) != 0; }

  private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    friend class Transform;
    GameObject* owner_ = nullptr;
    HookMask hooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

// A hook counts as overridden when naming it through the class no longer
// finds the base's own function: an override anywhere between the class and
// Component changes the class the member pointer belongs to. Decided at
// compile time from the member pointer types, which HAUL_COMPONENT takes
// inside the class (where private overrides can be named too).
template <class StartFn, class UpdateFn, class OnGUIFn, class PauseFn, class CollisionFn>
constexpr HookMask HooksFromMembers() {
    HookMask mask = 0;
    if (!std::is_same_v<StartFn, void (Component::*)()>) mask |= HookBit(Hook::Start);
    if (!std::is_same_v<UpdateFn, void (Component::*)()>) mask |= HookBit(Hook::Update);
    if (!std::is_same_v<OnGUIFn, void (Component::*)()>) mask |= HookBit(Hook::OnGUI);
    if (!std::is_same_v<PauseFn, void (Component::*)(bool)>)
        mask |= HookBit(Hook::OnApplicationPause);
    if (!std::is_same_v<CollisionFn, void (Component::*)(const Collision&)>)
        mask |= HookBit(Hook::OnCollisionEnter);
    return mask;
}

}  // namespace haul
