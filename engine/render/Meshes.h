#pragma once
// The built-in shapes, generated at start-up. Sizes follow the usual editor
// primitives so scene scales read naturally: a unit cube, a sphere of
// diameter 1, a cylinder and a capsule of diameter 1 and height 2 (along y),
// and a 10 x 10 ground plane facing +y. All centred on the origin.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace haul {

enum class MeshKind { Box, Sphere, Cylinder, Capsule, Plane };
constexpr int kMeshKindCount = 5;

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // unit length
};

// Triangles wind counter-clockwise seen from outside, in a right-handed
// reading of the coordinates.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

// Round shapes also come with fewer triangles, for where they are small:
// on screen (a few dozen pixels across, or a few) or in the shadow map.
enum class MeshDetail { Full, Low, Least };

MeshData BuildMesh(MeshKind kind, MeshDetail detail = MeshDetail::Full);
// True for the kinds whose lower details differ from the full one.
bool HasLowDetail(MeshKind kind);

// How far inside the true shape a round kind's facets reach at a detail, as
// a share of its radius: the middle of a facet spanning angles a around and
// b along the shape lies r (1 - cos(a/2) cos(b/2)) from the centre's side of
// the surface (a cylinder's sides are straight along it: only a counts).
// 0 for the kinds that are exact.
float RoundStray(MeshKind kind, MeshDetail detail);
// The radius of the round part of a shape of this kind under `model` (a
// rotation and scale, perhaps uneven, and a move), in world units: the
// largest of its round axes' half lengths (a cylinder's x and z; every axis
// of a sphere or capsule, whose ends are round too). 0 for the other kinds.
float RoundRadius(MeshKind kind, const Mat4& model);

const char* MeshKindName(MeshKind kind);
// False for a name that is no mesh kind.
bool MeshKindFromName(std::string_view name, MeshKind& out);

}  // namespace haul
