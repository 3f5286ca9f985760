#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/physics/PhysicsWorld.h"

namespace haul {

class Collider;
class PhysicsModule;

enum class ForceMode {
    Force,    // newtons, over the next physics step
    Impulse,  // newton-seconds, changes the velocity at once
};

// Puts its object under physics: one body made of the colliders on the object
// and on its children that have no Rigidbody of their own. Its transform is
// written back after each step while the body is dynamic and awake; writing
// the transform (or a parent's) moves the body before the next step.
class Rigidbody final : public Component {
    HAUL_COMPONENT(Rigidbody)
  public:
    float mass() const { return mass_; }
    void SetMass(float mass);
    bool isKinematic() const { return kinematic_; }
    // Dynamic again: the body wakes at rest. Kinematic: it stops.
    void SetKinematic(bool kinematic);

    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    Vec3 position() const;
    Quat rotation() const;
    // Moves the body and its transform at once.
    void SetPosition(const Vec3& position);
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;

    void Awake() override;
    void OnDestroy() override;
    // Each may change which body a collider belongs to.
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    static void Describe(TypeBuilder<Rigidbody>& t);

  private:
    friend class PhysicsModule;

    bool Dynamic() const { return !kinematic_ && mass_ > 0; }

    PhysicsModule* module_ = nullptr;
    float mass_ = 1;
    bool kinematic_ = false;
    // Held until the body exists (it is built at the next step or query).
    Vec3 pendingVelocity_{0};
    Vec3 pendingForce_{0};

    BodyId body_;
    bool active_ = false;       // as last seen by the module
    bool needsRebuild_ = true;  // the colliders or their shapes changed
    bool buildFailed_ = false;  // logged once; retried on the next change
    uint64_t poseStamp_ = 0;    // versions of the transform and its parents
    uint32_t layer_ = 0;
    std::vector<Collider*> colliders_;       // owned now
    std::vector<Collider*> builtColliders_;  // in the body's shape order
};

}  // namespace haul
