/*
 * Builds boxes, carries them through matrices and tests them against the six planes of a clip
 * volume. The tests work on a box's centre and half size, which spares them visiting its eight
 * corners.
 */
#include "engine/render/Bounds.h"

#include <cmath>
#include <limits>

namespace haul {

void Aabb::Add(const Aabb& other) {
    min = glm::min(min, other.min);
    max = glm::max(max, other.max);
}

void Aabb::Add(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

Aabb Aabb::Empty() {
    // Inside out, so the first point added replaces both corners.
    constexpr float big = std::numeric_limits<float>::max();
    return {Vec3(big), Vec3(-big)};
}

Aabb TransformAabb(const Aabb& local, const Mat4& model) {
    Vec3 centre = Vec3(model * Vec4(local.centre(), 1));
    Vec3 half = (local.max - local.min) * 0.5f;
    Vec3 extent(0);
    // Absolute values add up the furthest reach of each turned axis: a unit box turned 45 degrees
    // about y reaches 0.354 + 0.354 = 0.707 along x.
    for (int c = 0; c < 3; ++c) extent += glm::abs(Vec3(model[c])) * half[c];
    return {centre - extent, centre + extent};
}

Aabb MeshBounds(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
        case MeshKind::Sphere:
            return {Vec3(-0.5f), Vec3(0.5f)};
        case MeshKind::Cylinder:
        case MeshKind::Capsule:
            return {Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)};
        case MeshKind::Plane:
            return {Vec3(-5, 0, -5), Vec3(5, 0, 5)};
    }
    return {Vec3(-0.5f), Vec3(0.5f)};
}

Frustum::Frustum(const Mat4& m) {
    // Rows of the matrix (glm is column-major): clip x, y, z against w.
    auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    Vec4 w = row(3);
    // Inside means -w <= x <= w, so both w + x and w - x are at least 0 there.
    for (int axis = 0; axis < 3; ++axis) {
        planes_[axis * 2] = w + row(axis);
        planes_[axis * 2 + 1] = w - row(axis);
    }
}

bool Frustum::Intersects(const Aabb& box) const {
    Vec3 centre = box.centre();
    Vec3 half = (box.max - box.min) * 0.5f;
    for (const Vec4& p : planes_) {
        Vec3 n(p);
        // How far the box reaches along the normal. It scales with the normal's length as the
        // distance does, so the planes need no normalising.
        float reach = std::abs(n.x) * half.x + std::abs(n.y) * half.y + std::abs(n.z) * half.z;
        if (glm::dot(n, centre) + p.w + reach < 0) return false;
    }
    return true;
}

}  // namespace haul
