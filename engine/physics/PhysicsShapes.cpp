/*
 * Turns shape descriptions into Bullet collision shapes. The ShapeDesc factories and At only
 * record values; checking waits until CreateBody passes each description to MakeShape. That bakes
 * in the scale, but applies the local pose to planes alone: other shapes get theirs as children of
 * a compound built by CreateBody. Mesh data is handed to the Body, since the Bullet shape keeps
 * pointing into it.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>

namespace haul {

namespace {

void RequirePositive(float value, const char* what) {
    // The negated comparison also rejects NaN, which fails every comparison; infinity needs the
    // second test.
    if (!(value > 0) || !std::isfinite(value)) Reject(std::string(what) + " must be positive");
}

void RequirePositive(const Vec3& v, const char* what) {
    RequirePositive(v.x, what);
    RequirePositive(v.y, what);
    RequirePositive(v.z, what);
}

std::unique_ptr<btCollisionShape> MakeMeshShape(const ShapeDesc& s, const Vec3& scale, Body& body) {
    // Seven indices, for example, would leave one over after two triangles.
    if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0)
        Reject("a triangle mesh needs vertices and three indices per triangle");
    auto storage = std::make_unique<MeshStorage>();
    storage->vertices.reserve(s.vertices.size() * 3);
    for (const Vec3& v : s.vertices) {
        storage->vertices.push_back(v.x * scale.x);
        storage->vertices.push_back(v.y * scale.y);
        storage->vertices.push_back(v.z * scale.z);
    }
    storage->indices.reserve(s.indices.size());
    for (uint32_t i : s.indices) {
        // Bullet does not check indices itself and would read past the vertex buffer. With 4
        // vertices the highest valid index is 3.
        if (i >= s.vertices.size()) Reject("a triangle mesh index is out of range");
        storage->indices.push_back(static_cast<int>(i));
    }
    // Bullet copies neither buffer, only their addresses, so both vectors must be complete here
    // and must not grow afterwards.
    storage->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(storage->indices.size() / 3), storage->indices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()),
        storage->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(storage->array.get(), true);
    // The body takes the storage because the shape holds raw pointers into it; freed earlier, it
    // would leave the shape reading dead memory.
    body.meshes.push_back(std::move(storage));
    return shape;
}

}  // namespace

ShapeDesc ShapeDesc::Box(Vec3 halfExtents) {
    ShapeDesc s;
    s.type = ShapeType::Box;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDesc ShapeDesc::Sphere(float radius) {
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = radius;
    return s;
}

ShapeDesc ShapeDesc::Capsule(float radius, float height) {
    ShapeDesc s;
    s.type = ShapeType::Capsule;
    s.radius = radius;
    s.height = height;
    return s;
}

ShapeDesc ShapeDesc::Cylinder(Vec3 halfExtents) {
    ShapeDesc s;
    s.type = ShapeType::Cylinder;
    s.halfExtents = halfExtents;
    return s;
}

ShapeDesc ShapeDesc::Plane(Vec3 normal, float constant) {
    ShapeDesc s;
    s.type = ShapeType::Plane;
    s.planeNormal = normal;
    s.planeConstant = constant;
    return s;
}

ShapeDesc ShapeDesc::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    ShapeDesc s;
    s.type = ShapeType::TriangleMesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    return s;
}

// Replaces the whole local pose and scale, so a second call does not add to the first. The
// reference returned is to this object: after a factory call, copy the result in the same
// statement.
ShapeDesc& ShapeDesc::At(Vec3 position, Quat rotation, Vec3 scale) {
    localPosition = position;
    localRotation = rotation;
    localScale = scale;
    return *this;
}

namespace physics_world {

// Scale is baked into the dimensions rather than left to Bullet's local
// scaling, which treats margins and round shapes unevenly.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s, Body& body) {
    // Only the size of a scale counts, so -2 acts as 2 and nothing is mirrored. A zero on any axis
    // is rejected, even for a plane, which does not use the scale.
    Vec3 scale = glm::abs(s.localScale);
    RequirePositive(scale, "shape scale");
    switch (s.type) {
        case ShapeType::Box:
            RequirePositive(s.halfExtents, "box half extents");
            return std::make_unique<btBoxShape>(ToBt(s.halfExtents * scale));
        case ShapeType::Sphere:
            RequirePositive(s.radius, "sphere radius");
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
            // becomes 1.5.
            return std::make_unique<btSphereShape>(s.radius *
                                                   std::max({scale.x, scale.y, scale.z}));
        case ShapeType::Capsule: {
            RequirePositive(s.radius, "capsule radius");
            RequirePositive(s.height, "capsule height");
            float radius = s.radius * std::max(scale.x, scale.z);
            float height = s.height * scale.y;
            // Our height includes both round caps, while Bullet's is just the straight part
            // between them. Radius 0.5 and height 2 leave 1; a height below twice the radius is
            // clamped to 0, which gives a sphere.
            return std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2 * radius));
        }
        case ShapeType::Cylinder:
            RequirePositive(s.halfExtents, "cylinder half extents");
            return std::make_unique<btCylinderShape>(ToBt(s.halfExtents * scale));
        case ShapeType::Plane: {
            // The local pose moves the plane itself: n' = R n, c' = c + n'.p.
            Vec3 normal = SafeNormalize(glm::normalize(s.localRotation) * s.planeNormal);
            if (normal == Vec3{0}) Reject("a plane needs a non-zero normal");
            // With an upward normal, constant 1 and a local position 2 up, the plane lies at 3.
            float constant = s.planeConstant + glm::dot(normal, s.localPosition);
            return std::make_unique<btStaticPlaneShape>(ToBt(normal), constant);
        }
        case ShapeType::TriangleMesh:
            return MakeMeshShape(s, scale, body);
    }
    Reject("unknown shape type");
}

// An empty shape has no inertia; such a body only falls, it never turns.
btVector3 InertiaOf(btCollisionShape& shape, float mass) {
    btVector3 inertia(0, 0, 0);
    // Callers pass a mass above 0. The empty shape is skipped because Bullet asserts when asked
    // for its inertia.
    if (shape.getShapeType() != EMPTY_SHAPE_PROXYTYPE) shape.calculateLocalInertia(mass, inertia);
    return inertia;
}

}  // namespace physics_world

}  // namespace haul
