#include "engine/render/DetachBelow.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"
#include "engine/data/Registry.h"

namespace haul {

void DetachBelow::Update() {
    Transform& self = transform();
    if (!watched_) {
        Transform* parent = self.parent();
        if (!parent) return;
        // It watches what the parent rides on: the vehicle, not the mount.
        Transform* root = parent;
        while (root->parent()) root = root->parent();
        // The mount's height as if the vehicle stood upright: a vehicle that
        // pitches over a bump swings a mount far behind it down by metres
        // without falling anywhere, and the camera must stay with it.
        const Vec3 offset =
            glm::inverse(root->rotation()) * (parent->position() - root->position());
        if (root->position().y + offset.y >= height) return;
        watched_ = Ref<Transform>(root);
        self.SetParent(nullptr, true);
    }
    if (!watched_) return;  // what it watched is gone: it stays where it is
    Vec3 toTarget = watched_->position() - self.position();
    if (glm::length(toTarget) < 1e-4f) return;
    Vec3 direction = glm::normalize(toTarget);
    // Cameras look along +z; straight up or down needs another up vector.
    Vec3 up = std::abs(direction.y) > 0.999f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    self.SetRotation(glm::quatLookAtLH(direction, up));
}

void DetachBelow::Describe(TypeBuilder<DetachBelow>& t) {
    t.Field("height", &DetachBelow::height).Range(-1e6, 1e6);
}

}  // namespace haul
