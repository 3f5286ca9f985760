/*
 * Generates the vertices and triangles of the built-in shapes, and measures how far the round ones
 * fall short of a true curve. BuildMesh picks slice and stack counts for the detail and hands them
 * to one function per shape. Those all go through MeshBuilder, which settles the winding from the
 * normals, so they may list corners in either direction. RoundStray uses the same counts, so its
 * figures follow any change to them.
 */
#include "engine/render/Meshes.h"

#include <algorithm>
#include <cmath>

namespace haul {

namespace {

constexpr float kPi = 3.14159265358979f;

// Slices stay a multiple of four and stacks even, so the shapes keep their
// full extent on every axis at every detail.
int Slices(MeshDetail detail) {
    return detail == MeshDetail::Full ? 24 : detail == MeshDetail::Low ? 12 : 8;
}
int Stacks(MeshDetail detail) {
    return detail == MeshDetail::Full ? 16 : detail == MeshDetail::Low ? 8 : 4;
}

class MeshBuilder {
  public:
    // Indices are 16 bits wide; the largest shape, a full capsule, has 18 rings of 25 vertices,
    // 450 in all.
    uint16_t Vertex(Vec3 p, Vec3 n) {
        data_.vertices.push_back({p, glm::normalize(n)});
        return static_cast<uint16_t>(data_.vertices.size() - 1);
    }
    // Winds the triangle so that its face points the way its normals do.
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = data_.vertices;
        Vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // The cross product is twice the triangle's area, squared here. The rounding of pi leaves
        // the bottom pole's vertices a hair apart, so a test for exactly zero would miss them.
        if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole)
        Vec3 outward = v[a].normal + v[b].normal + v[c].normal;
        if (glm::dot(face, outward) < 0) std::swap(b, c);
        data_.indices.insert(data_.indices.end(), {a, b, c});
    }
    // The corners must go round the edge in turn, as the quad is cut along a to c.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    MeshData Take() { return std::move(data_); }

  private:
    MeshData data_;
};

// Each face has four vertices of its own, 24 in all, because a corner shared by three faces could
// hold only one normal.
MeshData Box() {
    MeshBuilder m;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n = axes[axis] * sign;
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            uint16_t a = m.Vertex(n * 0.5f - u * 0.5f - v * 0.5f, n);
            uint16_t b = m.Vertex(n * 0.5f + u * 0.5f - v * 0.5f, n);
            uint16_t c = m.Vertex(n * 0.5f + u * 0.5f + v * 0.5f, n);
            uint16_t d = m.Vertex(n * 0.5f - u * 0.5f + v * 0.5f, n);
            m.Quad(a, b, c, d);
        }
    }
    return m.Take();
}

// A sphere of radius 0.5 whose upper and lower halves are pulled apart by
// `stretch` (0 for a sphere, the straight part of a capsule otherwise).
MeshData RoundBody(float stretch, int slices, int stacks) {
    MeshBuilder m;
    std::vector<uint16_t> ring, previous;
    for (int i = 0; i <= stacks; ++i) {
        float theta = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        // A capsule repeats the equator so the straight part has its own ring.
        int copies = (stretch > 0 && i == stacks / 2) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            float offset = (i < stacks / 2 || (i == stacks / 2 && copy == 0)) ? stretch * 0.5f
                                                                              : -stretch * 0.5f;
            ring.clear();
            // One vertex more than there are slices: the last closes the ring at the first one's
            // place, so the quads need no wrap-around.
            for (int j = 0; j <= slices; ++j) {
                float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
                Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                       std::sin(theta) * std::sin(phi));
                ring.push_back(m.Vertex(n * 0.5f + Vec3(0, offset, 0), n));
            }
            if (!previous.empty())
                for (int j = 0; j < slices; ++j)
                    m.Quad(previous[j], previous[j + 1], ring[j + 1], ring[j]);
            previous = ring;
        }
    }
    return m.Take();
}

// Side normals point straight out from the axis, so the wall shades as round. The caps repeat the
// rim with upright normals, which keeps the edge sharp.
MeshData Cylinder(int slices) {
    MeshBuilder m;
    for (int j = 0; j < slices; ++j) {
        float a0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
        float a1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(slices);
        Vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
        uint16_t b0 = m.Vertex(n0 * 0.5f + Vec3(0, -1, 0), n0);
        uint16_t b1 = m.Vertex(n1 * 0.5f + Vec3(0, -1, 0), n1);
        uint16_t t1 = m.Vertex(n1 * 0.5f + Vec3(0, 1, 0), n1);
        uint16_t t0 = m.Vertex(n0 * 0.5f + Vec3(0, 1, 0), n0);
        m.Quad(b0, b1, t1, t0);
    }
    for (float y : {1.0f, -1.0f}) {
        Vec3 n(0, y, 0);
        uint16_t centre = m.Vertex(Vec3(0, y, 0), n);
        for (int j = 0; j < slices; ++j) {
            float a0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
            float a1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(slices);
            uint16_t p0 = m.Vertex(Vec3(std::cos(a0) * 0.5f, y, std::sin(a0) * 0.5f), n);
            uint16_t p1 = m.Vertex(Vec3(std::cos(a1) * 0.5f, y, std::sin(a1) * 0.5f), n);
            m.Triangle(centre, p0, p1);
        }
    }
    return m.Take();
}

MeshData Plane() {
    MeshBuilder m;
    Vec3 n(0, 1, 0);
    uint16_t a = m.Vertex({-5, 0, -5}, n), b = m.Vertex({5, 0, -5}, n);
    uint16_t c = m.Vertex({5, 0, 5}, n), d = m.Vertex({-5, 0, 5}, n);
    // In this order the cross product points down, so Triangle swaps two corners of each half to
    // face it up.
    m.Quad(a, b, c, d);
    return m.Take();
}

}  // namespace

// The box and the plane ignore the detail. A value outside the enum gives an empty mesh.
MeshData BuildMesh(MeshKind kind, MeshDetail detail) {
    const int slices = Slices(detail), stacks = Stacks(detail);
    switch (kind) {
        case MeshKind::Box:
            return Box();
        case MeshKind::Sphere:
            return RoundBody(0, slices, stacks);
        case MeshKind::Cylinder:
            return Cylinder(slices);
        case MeshKind::Capsule:
            return RoundBody(1, slices, stacks);
        case MeshKind::Plane:
            return Plane();
    }
    return {};
}

bool HasLowDetail(MeshKind kind) {
    return kind == MeshKind::Sphere || kind == MeshKind::Cylinder || kind == MeshKind::Capsule;
}

float RoundStray(MeshKind kind, MeshDetail detail) {
    if (!HasLowDetail(kind)) return 0;
    // Half of one slice's angle: a slice spans 2 pi / slices, while a stack spans pi / stacks,
    // hence the 2 in the stack term. At Least, 8 slices and 4 stacks make both halves 22.5
    // degrees, so a cylinder strays by about 0.076 of its radius and a sphere by about 0.146.
    const float around = std::cos(kPi / static_cast<float>(Slices(detail)));
    if (kind == MeshKind::Cylinder) return 1 - around;
    return 1 - around * std::cos(kPi / static_cast<float>(2 * Stacks(detail)));
}

float RoundRadius(MeshKind kind, const Mat4& model) {
    if (!HasLowDetail(kind)) return 0;
    // A column's length is the scale along that local axis. Squares are compared so that one root
    // is enough: scale (2, 3, 1) gives a sphere 0.5 * 3 = 1.5, but a cylinder 0.5 * 2 = 1, since
    // its y is not round.
    auto axis2 = [&](int i) { return glm::dot(Vec3(model[i]), Vec3(model[i])); };
    float widest = std::max(axis2(0), axis2(2));
    if (kind != MeshKind::Cylinder) widest = std::max(widest, axis2(1));
    return 0.5f * std::sqrt(widest);
}

// These names are what data files hold, so changing one stops files that use it from loading.
const char* MeshKindName(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
            return "Box";
        case MeshKind::Sphere:
            return "Sphere";
        case MeshKind::Cylinder:
            return "Cylinder";
        case MeshKind::Capsule:
            return "Capsule";
        case MeshKind::Plane:
            return "Plane";
    }
    return "?";
}

// Matches exactly, case included, and leaves out alone on failure. It tries the first
// kMeshKindCount values, so a new kind needs that count raised as well as a name above.
bool MeshKindFromName(std::string_view name, MeshKind& out) {
    for (int i = 0; i < kMeshKindCount; ++i) {
        auto kind = static_cast<MeshKind>(i);
        if (name == MeshKindName(kind)) {
            out = kind;
            return true;
        }
    }
    return false;
}

}  // namespace haul
