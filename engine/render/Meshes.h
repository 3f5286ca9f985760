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
// on screen (a few dozen pixels across) or in the shadow map.
enum class MeshDetail { Full, Low };

MeshData BuildMesh(MeshKind kind, MeshDetail detail = MeshDetail::Full);
// True for the kinds whose low detail differs from the full one.
bool HasLowDetail(MeshKind kind);

const char* MeshKindName(MeshKind kind);
// False for a name that is no mesh kind.
bool MeshKindFromName(std::string_view name, MeshKind& out);

}  // namespace haul
