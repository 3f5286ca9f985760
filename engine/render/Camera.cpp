/*
 * Keeps awake cameras in a shared list, picks the main one from it, and packs a camera's transform
 * and fields into a CameraView for the projection functions. Screen conversions ask the current
 * engine's platform for the size on each call, so they need an engine but follow a resize.
 */
#include "engine/render/Camera.h"

#include <cstdio>
#include <string>

#include "engine/data/Registry.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveComponents.h"

namespace haul {

namespace {
void ScreenSize(int& w, int& h) {
    Platform& p = Engine::Current().platform();
    w = p.ScreenWidth();
    h = p.ScreenHeight();
}
}  // namespace

Camera::~Camera() {
    // Covers a camera deleted without OnDestroy, which would leave a dangling pointer for main()
    // to read. Remove may therefore run twice for one camera.
    LiveComponents<Camera>::Remove(this);
}

void Camera::Awake() {
    LiveComponents<Camera>::Add(this);
}
void Camera::OnDestroy() {
    LiveComponents<Camera>::Remove(this);
}

Camera* Camera::main() {
    Camera* firstActive = nullptr;
    for (Camera* c : LiveComponents<Camera>::All()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        // Only a fallback: the search goes on, since a tagged camera may come later in the list.
        if (!firstActive) firstActive = c;
    }
    return firstActive;
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    return v;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    int w = 0, h = 0;
    ScreenSize(w, h);
    // The haul:: prefix is needed: the member of the same name hides the free function.
    return haul::WorldToScreenPoint(view(), w, h, world);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    int w = 0, h = 0;
    ScreenSize(w, h);
    return haul::ScreenPointToRay(view(), w, h, screen);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView).Above(0, 179);  // degrees, top to bottom
    t.Field("nearClipPlane", &Camera::nearClipPlane).Above(0, 1e6);
    t.Field("farClipPlane", &Camera::farClipPlane).Above(0, 1e7);
    t.Field("skyTop", &Camera::skyTop);
    t.Field("skyHorizon", &Camera::skyHorizon);
    // The field ranges judge each value alone; near 5 with far 2 passes both and is caught here.
    t.Check([](const Camera& c) -> std::string {
        if (c.nearClipPlane < c.farClipPlane) return "";
        char why[96];
        std::snprintf(why, sizeof why, "nearClipPlane %g must be below farClipPlane %g",
                      static_cast<double>(c.nearClipPlane), static_cast<double>(c.farClipPlane));
        return why;
    });
}

}  // namespace haul
