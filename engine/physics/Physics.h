#pragma once
// Scene-level physics queries.
#include <cstdint>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace haul {

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // the collider's, if it has one
    // The Rigidbody's transform when there is one, else the collider's.
    Ref<Transform> transform;
    Ref<GameObject> gameObject;  // the collider's object
};

struct Physics {
    // Every layer but 2, "Ignore Raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The closest collider along the ray whose object's layer is in the mask.
    // Transforms written since the last step are taken into account.
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                        uint32_t layerMask, RaycastHit& hit);
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers);

    static Vec3 gravity();
};

}  // namespace haul
