/*
 * Switches components on and off: SetEnabled runs the hooks through the engine's Guard, and only
 * while the object is active in the hierarchy.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace haul {

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Scene::NoteStructureChange();
    if (!owner_->activeInHierarchy() || destroyed_) return;
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    if (value && !awoken_) {
        // Set before the call, so an Awake that throws is not run again; a first enable runs
        // Awake, then OnEnable.
        awoken_ = true;
        engine->Guard(*this, "Awake", [this] { Awake(); });
    }
    if (value)
        engine->Guard(*this, "OnEnable", [this] { OnEnable(); });
    else
        engine->Guard(*this, "OnDisable", [this] { OnDisable(); });
}

void Component::StartRoutine(Routine routine) {
    Engine::Current().ScheduleRoutine(*this, std::move(routine));
}

}  // namespace haul
