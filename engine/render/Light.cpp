/*
 * Registers each light in the live list when it wakes and turns the enabled one that woke first
 * into directional light settings. Settings copies the fields at the time of the call, so later
 * edits need another call.
 */
#include "engine/render/Light.h"

#include "engine/data/Registry.h"

#include "engine/core/GameObject.h"
#include "engine/render/LiveComponents.h"

namespace haul {

// The list holds raw pointers, so none may stay behind; after OnDestroy this second Remove finds
// nothing.
Light::~Light() {
    LiveComponents<Light>::Remove(this);
}

void Light::Awake() {
    LiveComponents<Light>::Add(this);
}
void Light::OnDestroy() {
    LiveComponents<Light>::Remove(this);
}

Light* Light::active() {
    for (Light* l : LiveComponents<Light>::All())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

DirectionalLight Light::Settings() const {
    DirectionalLight d;
    d.direction = transform().forward();
    d.color = color;
    d.intensity = intensity;
    d.ambient = ambient;
    d.shadows = shadows;
    return d;
}

void Light::Describe(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity).Range(0, 100);
    t.Field("ambient", &Light::ambient);
    t.Field("shadows", &Light::shadows);
}

}  // namespace haul
