/*
 * Forwards scene queries to the current engine's physics module, with a fixed answer when there is
 * no engine or no module.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsModule.h"

namespace haul {

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit& hit) {
    PhysicsModule* module = PhysicsModule::Of(Engine::CurrentOrNull());
    if (!module) {
        // Clears the result here too, so a caller that reuses its RaycastHit does not read an
        // earlier hit after a miss.
        hit = RaycastHit{};
        return false;
    }
    return module->Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    return Raycast(origin, direction, maxDistance, layerMask, hit);
}

Vec3 Physics::gravity() {
    PhysicsModule* module = PhysicsModule::Of(Engine::CurrentOrNull());
    return module ? module->world().Gravity() : Vec3{0, -9.81f, 0};
}

}  // namespace haul
