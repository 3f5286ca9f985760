#pragma once
// The rigid-body world under the scene's physics components. It speaks only
// the engine's own types; the Bullet objects live behind the pimpl.
#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace haul {

// A body handle. The generation makes a handle of a destroyed body stale
// instead of letting it reach whatever body reused the slot.
struct BodyId {
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t slot = kNone;
    uint32_t generation = 0;

    bool valid() const { return slot != kNone; }
    friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

enum class ShapeType { Box, Sphere, Capsule, Cylinder, Plane, TriangleMesh };

// One collision shape, placed in its body by a local pose and scale (the scale
// is baked into the dimensions). A body with one shape at the identity pose is
// a plain body; anything else becomes a compound.
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vec3 halfExtents{0.5f};     // Box; Cylinder (axis along local y)
    float radius = 0.5f;        // Sphere, Capsule
    float height = 2.0f;        // Capsule: end to end along local y, caps included
    Vec3 planeNormal{0, 1, 0};  // Plane: points of the plane satisfy dot(n, p) == constant
    float planeConstant = 0;
    std::vector<Vec3> vertices;     // TriangleMesh
    std::vector<uint32_t> indices;  // TriangleMesh: three per triangle

    Vec3 localPosition{0};
    Quat localRotation{1, 0, 0, 0};
    Vec3 localScale{1};

    static ShapeDesc Box(Vec3 halfExtents);
    static ShapeDesc Sphere(float radius);
    static ShapeDesc Capsule(float radius, float height);
    static ShapeDesc Cylinder(Vec3 halfExtents);
    // Planes and meshes are for static bodies only.
    static ShapeDesc Plane(Vec3 normal, float constant);
    static ShapeDesc TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);

    ShapeDesc& At(Vec3 position, Quat rotation = Quat{1, 0, 0, 0}, Vec3 scale = Vec3{1});
};

struct BodyDesc {
    std::vector<ShapeDesc> shapes;  // none: a body that moves but touches nothing
    float mass = 0;                 // 0 and not kinematic: static
    bool kinematic = false;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    uint32_t layer = 0;  // 0..31
    uint64_t userData = 0;
    // Grippy, barely bouncy and lightly damped: loose cargo settles quickly on
    // a moving truck bed instead of skating or hopping off it.
    float friction = 0.6f;
    float restitution = 0.05f;
    float linearDamping = 0.05f;
    float angularDamping = 0.1f;
};

struct ContactPair {
    BodyId a;  // a < b
    BodyId b;
    friend bool operator==(const ContactPair&, const ContactPair&) = default;
};

struct BodyHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    BodyId body;
    uint64_t userData = 0;
    size_t shapeIndex = 0;  // into the body's BodyDesc::shapes
};

class PhysicsWorld {
  public:
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    // A touching pair unseen for at most this many steps is still the same
    // contact: resting contacts flicker and must not begin again.
    static constexpr uint32_t kContactGraceSteps = 5;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Throws std::invalid_argument for a static body without shapes, a layer
    // out of range, negative mass, or a plane or mesh on a body that can move.
    BodyId CreateBody(const BodyDesc& desc);
    void DestroyBody(BodyId id);
    bool IsAlive(BodyId id) const;
    size_t BodyCount() const;

    // Kinematic to dynamic wakes the body at rest (zero velocity); dynamic to
    // kinematic stops it. A non-kinematic body of mass 0 is static.
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;
    void SetLayer(BodyId id, uint32_t layer);
    uint32_t Layer(BodyId id) const;
    uint64_t UserData(BodyId id) const;
    float Mass(BodyId id) const;
    // A body of mass 0 that is not kinematic becomes static, and back.
    void SetMass(BodyId id, float mass);

    // A teleport. Kinematic bodies are moved through their motion state too,
    // so the next step sees the move as velocity; dynamic bodies keep theirs.
    void SetPose(BodyId id, const Vec3& position, const Quat& rotation);
    Vec3 Position(BodyId id) const;
    Quat Rotation(BodyId id) const;
    void GetPose(BodyId id, Vec3& position, Quat& rotation) const;

    // Only dynamic bodies respond to these; each wakes the body.
    void AddImpulse(BodyId id, const Vec3& impulse);  // velocity += impulse / mass, now
    void AddForce(BodyId id, const Vec3& force);      // over the next step
    void SetLinearVelocity(BodyId id, const Vec3& velocity);
    Vec3 LinearVelocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, const Vec3& radiansPerSecond);
    Vec3 AngularVelocity(BodyId id) const;
    bool IsSleeping(BodyId id) const;

    void SetLayerCollision(uint32_t a, uint32_t b, bool collide);
    bool LayersCollide(uint32_t a, uint32_t b) const;

    Vec3 Gravity() const;

    // Exactly one step of dt seconds.
    void Step(float dt);
    // Pairs that started touching in the last step.
    const std::vector<ContactPair>& ContactsBegan() const;

    // Closest hit along the ray among bodies whose layer bit is in layerMask.
    // maxDistance may be infinite; a zero direction never hits.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                 BodyHit& hit) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace haul
