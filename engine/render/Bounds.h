#pragma once
// Axis-aligned boxes and the volumes they are culled against: the camera's
// view and the shadow map's box, each read from its view-projection matrix.
#include "engine/core/Math.h"
#include "engine/render/Meshes.h"

namespace haul {

struct Aabb {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 centre() const { return (min + max) * 0.5f; }
    // Grows to hold `other` as well.
    void Add(const Aabb& other);
    void Add(const Vec3& p);
    static Aabb Empty();  // holds nothing; the first Add sets it
};

// The box around a local box carried through an affine matrix.
Aabb TransformAabb(const Aabb& local, const Mat4& model);
// The box of a built-in shape in its own space (see Meshes.h).
Aabb MeshBounds(MeshKind kind);

// The six planes of a clip volume (GL's, z from -1 to 1), normals inwards.
class Frustum {
  public:
    Frustum() = default;
    explicit Frustum(const Mat4& viewProj);
    // False only when the box is wholly outside one plane: a box near a
    // corner may be kept though it is outside, never dropped while inside.
    bool Intersects(const Aabb& box) const;

  private:
    Vec4 planes_[6]{};
};

}  // namespace haul
