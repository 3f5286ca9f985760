/*
 * Turns the sizes set on a collider into shapes for the physics world, and tells the physics
 * module when something about the collider changes. Awake registers the collider, which gives it
 * its module pointer; the other hooks and the setters go through that pointer and do nothing while
 * it is null. A setter stores its value and marks the shape as changed, and the module later calls
 * LocalShape with the object's scale to get the new dimensions. Describe routes property writes
 * through the same setters, so they mark the shape too.
 */
#include "engine/physics/Collider.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsModule.h"

namespace haul {

namespace {

// Bullet's round shapes lie along y; these turn y onto the collider's axis.
Quat AxisRotation(ColliderAxis axis) {
    switch (axis) {
        case ColliderAxis::X:
            // Turning by -90 degrees about z takes +y to +x; the case below takes +y to +z by
            // turning 90 degrees about x.
            return glm::angleAxis(glm::radians(-90.0f), Vec3{0, 0, 1});
        case ColliderAxis::Z:
            return glm::angleAxis(glm::radians(90.0f), Vec3{1, 0, 0});
        case ColliderAxis::Y:
            break;
    }
    return Quat{1, 0, 0, 0};
}

// Scale along the axis, and the larger of the two across it.
void AxisScales(ColliderAxis axis, const Vec3& scale, float& along, float& across) {
    Vec3 s = glm::abs(scale);
    int a = static_cast<int>(axis);
    along = s[a];
    // The remainder wraps round to the other two axes: for Z, a is 2 and the indices are 0 and 1.
    across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
}

}  // namespace

void Collider::Awake() {
    Engine* engine = Engine::CurrentOrNull();
    // With no current engine the collider stays unregistered and is plain data.
    if (!engine) return;
    PhysicsModule* module = PhysicsModule::Of(engine);
    if (!module)
        throw std::logic_error("the engine has no physics module (PhysicsModule::Install)");
    module->Register(*this);
}

void Collider::OnDestroy() {
    // The module clears this pointer when it is destroyed first, so a collider that outlives it
    // skips the call.
    if (module_) module_->Unregister(*this);
}

void Collider::OnEnable() {
    if (module_) module_->MarkStructureChanged();
}

void Collider::OnDisable() {
    if (module_) module_->MarkStructureChanged();
}

void Collider::OnTransformParentChanged() {
    if (module_) module_->MarkStructureChanged();
}

void Collider::ShapeChanged() {
    if (module_) module_->ShapeChanged(*this);
}

void BoxCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}
void BoxCollider::SetSize(Vec3 size) {
    size_ = size;
    ShapeChanged();
}
ShapeDesc BoxCollider::LocalShape(const Vec3& scale) const {
    // Mirroring flips where the center lies but must not make an extent negative. With size 2,
    // center 1 and scale -3 on an axis, the half extent is 3 and the center -3.
    return ShapeDesc::Box(glm::abs(size_ * scale) * 0.5f).At(center_ * scale);
}
void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
        .Property("size", &BoxCollider::size, &BoxCollider::SetSize)
        .Above(0, 1e6);
}

void SphereCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}
void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}
ShapeDesc SphereCollider::LocalShape(const Vec3& scale) const {
    Vec3 s = glm::abs(scale);
    // A sphere cannot be stretched, so the largest scale wins: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    return ShapeDesc::Sphere(radius_ * std::max({s.x, s.y, s.z})).At(center_ * scale);
}
void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Property("center", &SphereCollider::center, &SphereCollider::SetCenter)
        .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius)
        .Above(0, 1e6);
}

void CapsuleCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(ColliderAxis axis) {
    direction_ = axis;
    ShapeChanged();
}
ShapeDesc CapsuleCollider::LocalShape(const Vec3& scale) const {
    float along = 1, across = 1;
    AxisScales(direction_, scale, along, across);
    // Needed before the height, whose lower limit is the scaled radius. Radius 0.5 and height 2
    // along Y under scale (3, 1, 1) give radius 1.5 and height 3, not 2.
    float radius = radius_ * across;
    // As with a sphere, a capsule is never shorter than its two caps.
    float height = std::max(height_ * along, 2 * radius);
    return ShapeDesc::Capsule(radius, height).At(center_ * scale, AxisRotation(direction_));
}
void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    // Height may go down to 0 here, since LocalShape raises it to the length of the two caps.
    t.Property("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter)
        .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
        .Above(0, 1e6)
        .Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
        .Range(0, 1e6)
        .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
}

void CylinderCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}
void CylinderCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}
void CylinderCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}
void CylinderCollider::SetDirection(ColliderAxis axis) {
    direction_ = axis;
    ShapeChanged();
}
ShapeDesc CylinderCollider::LocalShape(const Vec3& scale) const {
    float along = 1, across = 1;
    AxisScales(direction_, scale, along, across);
    float radius = radius_ * across;
    // Half extents in the frame before the axis rotation, so the half height goes in y whatever
    // the direction is.
    return ShapeDesc::Cylinder({radius, height_ * along * 0.5f, radius})
        .At(center_ * scale, AxisRotation(direction_));
}
void CylinderCollider::Describe(TypeBuilder<CylinderCollider>& t) {
    t.Property("center", &CylinderCollider::center, &CylinderCollider::SetCenter)
        .Property("radius", &CylinderCollider::radius, &CylinderCollider::SetRadius)
        .Above(0, 1e6)
        .Property("height", &CylinderCollider::height, &CylinderCollider::SetHeight)
        .Above(0, 1e6)
        .Property("direction", &CylinderCollider::direction, &CylinderCollider::SetDirection);
}

void PlaneCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}
ShapeDesc PlaneCollider::LocalShape(const Vec3& scale) const {
    // The plane has no size to scale, so the scale moves its center and nothing else.
    return ShapeDesc::Plane({0, 1, 0}, 0).At(center_ * scale);
}
void PlaneCollider::Describe(TypeBuilder<PlaneCollider>& t) {
    t.Property("center", &PlaneCollider::center, &PlaneCollider::SetCenter);
}

}  // namespace haul
