/*
 * Builds a scene object around its Transform, attaches components to it and carries active-state
 * changes down the hierarchy. Attaching records a component's hooks and owner and registers it
 * with the scene; Awake follows at once only if the object is active and the component enabled.
 * Otherwise `awoken_` stays false, and a later activation uses that flag to run the Awake that is
 * still due.
 */
#include "engine/core/GameObject.h"

#include <stdexcept>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace haul {

namespace {
// Reads the hooks the component's class declares. A class that derives from
// a component type without its own HAUL_COMPONENT would pass for its base
// (name and hooks both), so it is refused here.
void ReadKind(Component& c, HookMask& hooks) {
    ComponentKind kind = c.Kind();
    if (*kind.type != typeid(c))
        throw std::logic_error(std::string("a class derived from ") + c.TypeName() +
                               " lacks its own HAUL_COMPONENT");
    hooks = kind.hooks;
}
}  // namespace

GameObject::GameObject(Scene& scene, std::string name, size_t componentRoom)
    : scene_(&scene), name_(std::move(name)) {
    components_.reserve(componentRoom);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    // The Transform does not go through Attach: it is marked awoken and started here, so no Awake
    // is run for it.
    t->owner_ = this;
    t->awoken_ = true;
    t->started_ = true;
    ReadKind(*t, t->hooks_);
    components_.push_back(std::move(t));
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) throw ArgumentOutOfRangeError("layer must be 0..31");
    layer_ = layer;
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (Transform* p = transform_->parent(); p; p = p->parent())
        path = p->gameObject().name() + "/" + path;
    return path;
}

Component* GameObject::AttachUnawoken(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Done before the object is touched: if this throws, `component` still owns the new component
    // and frees it, and the list is unchanged.
    ReadKind(*raw, raw->hooks_);
    raw->owner_ = this;
    components_.push_back(std::move(component));
    scene_->Register(raw);
    Scene::NoteStructureChange();
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = AttachUnawoken(std::move(component));
    if (activeInHierarchy_ && raw->enabled_) {
        // Set before the call, so an activation change made inside Awake cannot run Awake a second
        // time.
        raw->awoken_ = true;
        if (Engine* e = Engine::CurrentOrNull())
            e->Guard(*raw, "Awake", [raw] { raw->Awake(); });
        else
            raw->Awake();
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_->parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActiveInHierarchy(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    bool was = activeInHierarchy_;
    activeInHierarchy_ = now;
    if (now != was) Scene::NoteStructureChange();
    // A destroyed object still updates its flag and its children, but runs no hooks.
    if (now != was && !destroyed_) {
        Engine* engine = Engine::CurrentOrNull();
        for (auto& c : components_) {
            if (c->destroyed_ || !c->enabled_ || c.get() == transform_) continue;
            Component* raw = c.get();
            if (!engine) continue;
            // Objects still being built get their hooks when the builder wakes them.
            if (!raw->awoken_ && !scene_->building_) {
                // Switching off never wakes a component; switching on runs Awake and then OnEnable
                // below.
                if (!now) continue;
                raw->awoken_ = true;
                engine->Guard(*raw, "Awake", [raw] { raw->Awake(); });
            }
            if (!raw->awoken_) continue;
            if (now)
                engine->Guard(*raw, "OnEnable", [raw] { raw->OnEnable(); });
            else
                engine->Guard(*raw, "OnDisable", [raw] { raw->OnDisable(); });
        }
    }
    // A child that is itself switched off computes false before and after, so its hooks stay
    // quiet.
    for (Transform* child : transform_->children())
        child->gameObject().RefreshActiveInHierarchy(now);
}

}  // namespace haul

#include "engine/core/Collision.h"

namespace haul {
const std::string& Collision::tag() const {
    // Static, so the returned reference outlives the call when there is no object.
    static const std::string none;
    return gameObject ? gameObject->tag() : none;
}
}  // namespace haul
