#pragma once
// Collision shapes. A collider belongs to the nearest Rigidbody on its own
// object or above it; without one it is static ground or scenery. Sizes are in
// the object's local units and follow its scale.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/physics/PhysicsWorld.h"

namespace haul {

class PhysicsModule;
class Rigidbody;

class Collider : public Component {
  public:
    static const char* StaticTypeName() { return "Collider"; }

    // The Rigidbody whose body this collider is part of, if any.
    Rigidbody* attachedRigidbody() const { return owner_; }

    void Awake() override;
    void OnDestroy() override;
    // Each may change which body a collider belongs to.
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    // The shape in the object's own frame (unscaled), with the object's
    // lossy scale applied to its dimensions.
    virtual ShapeDesc LocalShape(const Vec3& scale) const = 0;
    // Infinite planes never move: they stay static under a Rigidbody too.
    virtual bool StaticOnly() const { return false; }

  protected:
    // Setters call this so the body is rebuilt before the next step.
    void ShapeChanged();

  private:
    friend class PhysicsModule;

    PhysicsModule* module_ = nullptr;
    size_t moduleIndex_ = 0;  // its place in the module's list
    Rigidbody* owner_ = nullptr;
    BodyId staticBody_;
    bool active_ = false;
    bool needsRebuild_ = true;
    bool buildFailed_ = false;
    uint64_t poseStamp_ = 0;  // static: the whole chain; owned: up to the owner
    uint32_t layer_ = 0;
    Vec3 builtScale_{1};
};

// Axis along which capsules and cylinders lie, in the object's frame.
enum class ColliderAxis { X = 0, Y = 1, Z = 2 };
template <>
struct EnumRange<ColliderAxis> {
    static constexpr int min = 0, max = 2;
};

class BoxCollider final : public Collider {
    HAUL_COMPONENT(BoxCollider)
  public:
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center);
    Vec3 size() const { return size_; }  // full edge lengths
    void SetSize(Vec3 size);

    ShapeDesc LocalShape(const Vec3& scale) const override;
    static void Describe(TypeBuilder<BoxCollider>& t);

  private:
    Vec3 center_{0};
    Vec3 size_{1};
};

class SphereCollider final : public Collider {
    HAUL_COMPONENT(SphereCollider)
  public:
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center);
    float radius() const { return radius_; }
    void SetRadius(float radius);

    ShapeDesc LocalShape(const Vec3& scale) const override;
    static void Describe(TypeBuilder<SphereCollider>& t);

  private:
    Vec3 center_{0};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
    HAUL_COMPONENT(CapsuleCollider)
  public:
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }  // end to end, caps included
    void SetHeight(float height);
    ColliderAxis direction() const { return direction_; }
    void SetDirection(ColliderAxis axis);

    ShapeDesc LocalShape(const Vec3& scale) const override;
    static void Describe(TypeBuilder<CapsuleCollider>& t);

  private:
    Vec3 center_{0};
    float radius_ = 0.5f;
    float height_ = 2;
    ColliderAxis direction_ = ColliderAxis::Y;
};

class CylinderCollider final : public Collider {
    HAUL_COMPONENT(CylinderCollider)
  public:
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    ColliderAxis direction() const { return direction_; }
    void SetDirection(ColliderAxis axis);

    ShapeDesc LocalShape(const Vec3& scale) const override;
    static void Describe(TypeBuilder<CylinderCollider>& t);

  private:
    Vec3 center_{0};
    float radius_ = 0.5f;
    float height_ = 2;
    ColliderAxis direction_ = ColliderAxis::Y;
};

// Endless flat ground through the object (plus center), facing its local up.
class PlaneCollider final : public Collider {
    HAUL_COMPONENT(PlaneCollider)
  public:
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center);

    ShapeDesc LocalShape(const Vec3& scale) const override;
    bool StaticOnly() const override { return true; }
    static void Describe(TypeBuilder<PlaneCollider>& t);

  private:
    Vec3 center_{0};
};

}  // namespace haul
