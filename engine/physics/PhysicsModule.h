#pragma once
// The physics part of the frame loop. Each fixed step: bring bodies in line
// with their components and with transforms written since the last step
// (a moved parent moves its children's bodies too), step the world, write
// dynamic bodies back into their transforms (parents first), then deliver the
// contacts that began as OnCollisionEnter to the components of both objects.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace haul {

class ComponentRegistry;

class PhysicsModule final : public EngineModule {
  public:
    // Takes the collision matrix of the current assets' project, if any.
    PhysicsModule();
    ~PhysicsModule() override;

    // Adds a physics module to the engine unless it has one.
    static PhysicsModule& Install(Engine& engine);
    static PhysicsModule* Of(Engine* engine);

    void FixedStep(Engine& engine, float dt) override;
    void AfterSceneLoad(Engine& engine, Scene& scene) override;

    // collides[a] has bit b set when layers a and b collide.
    void SetCollisionMatrix(const std::array<uint32_t, 32>& collides);

    // Brings the world in line with components and transforms now.
    void Sync();
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit& hit);

    PhysicsWorld& world() { return world_; }

    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void ShapeChanged(Collider& collider);
    // A collider or body was switched on or off, or moved in the hierarchy:
    // which colliders make which body is worked out again before the next
    // step or query.
    void MarkStructureChanged();
    // How many times that was worked out (for tests and benchmarks).
    uint64_t reassignments() const { return reassignments_; }

  private:
    void Reassign();
    Rigidbody* FindOwner(const Collider& c) const;
    GameObject* OwnerObject(BodyId id) const;
    void SyncBody(Rigidbody& rb);
    void SyncStatic(Collider& c);
    void BuildBody(Rigidbody& rb);
    void BuildStatic(Collider& c);
    void DropBody(Rigidbody& rb);
    void DropStatic(Collider& c);
    void WriteBack();
    void DeliverContacts(Engine& engine);

    PhysicsWorld world_;
    std::vector<Rigidbody*> rigidbodies_;
    std::vector<Collider*> colliders_;  // a null: one unregistered since the last Reassign
    bool colliderHoles_ = false;
    bool structureDirty_ = true;
    uint64_t reassignments_ = 0;

    struct Depthed {
        int depth;
        Rigidbody* body;
    };
    std::vector<Depthed> writeOrder_;
    std::vector<ContactPair> contacts_;
    BodyDesc scratch_;
};

// Registers Rigidbody and the colliders for scene data.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace haul
