#include <gtest/gtest.h>

#include <string>

#include "engine/render/Meshes.h"

namespace haul {
namespace {

struct Expected {
    MeshKind kind;
    Vec3 min, max;
};

const Expected kShapes[] = {
    {MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshKind::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshKind::Plane, {-5, 0, -5}, {5, 0, 5}},
};

const MeshDetail kDetails[] = {MeshDetail::Full, MeshDetail::Low};

TEST(Meshes, EachShapeHasItsEditorSizeAtEitherDetail) {
    for (MeshDetail detail : kDetails)
        for (const Expected& e : kShapes) {
            SCOPED_TRACE(std::string(MeshKindName(e.kind)) +
                         (detail == MeshDetail::Low ? " low" : ""));
            MeshData m = BuildMesh(e.kind, detail);
            ASSERT_FALSE(m.vertices.empty());
            Vec3 lo(1e9f), hi(-1e9f);
            for (const MeshVertex& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(lo[i], e.min[i], 1e-4f);
                EXPECT_NEAR(hi[i], e.max[i], 1e-4f);
            }
        }
}

// Every shape is convex about the origin (the plane about a point below it),
// so an outward triangle faces away from that centre, and so do its normals.
TEST(Meshes, TrianglesAndNormalsFaceOutwardsAtEitherDetail) {
    for (MeshDetail detail : kDetails)
        for (const Expected& e : kShapes) {
            SCOPED_TRACE(std::string(MeshKindName(e.kind)) +
                         (detail == MeshDetail::Low ? " low" : ""));
            MeshData m = BuildMesh(e.kind, detail);
            ASSERT_EQ(m.indices.size() % 3, 0u);
            Vec3 centre = e.kind == MeshKind::Plane ? Vec3(0, -1, 0) : Vec3(0);
            for (size_t t = 0; t < m.indices.size(); t += 3) {
                const MeshVertex& a = m.vertices.at(m.indices[t]);
                const MeshVertex& b = m.vertices.at(m.indices[t + 1]);
                const MeshVertex& c = m.vertices.at(m.indices[t + 2]);
                Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                Vec3 mid = (a.position + b.position + c.position) / 3.0f - centre;
                ASSERT_GT(glm::dot(face, mid), 0.0f) << "triangle " << t / 3;
                for (const MeshVertex* v : {&a, &b, &c}) {
                    EXPECT_NEAR(glm::length(v->normal), 1.0f, 1e-4f);
                    EXPECT_GT(glm::dot(v->normal, v->position - centre), 0.0f);
                }
            }
        }
}

TEST(Meshes, RoundShapesHaveFewerTrianglesAtLowDetail) {
    for (const Expected& e : kShapes) {
        SCOPED_TRACE(MeshKindName(e.kind));
        const size_t full = BuildMesh(e.kind).indices.size();
        const size_t low = BuildMesh(e.kind, MeshDetail::Low).indices.size();
        if (HasLowDetail(e.kind))
            EXPECT_LE(low * 2, full);
        else
            EXPECT_EQ(low, full);
    }
}

TEST(Meshes, NamesRoundTrip) {
    for (const Expected& e : kShapes) {
        MeshKind back = MeshKind::Plane;
        ASSERT_TRUE(MeshKindFromName(MeshKindName(e.kind), back));
        EXPECT_EQ(back, e.kind);
    }
    MeshKind unchanged = MeshKind::Sphere;
    EXPECT_FALSE(MeshKindFromName("Teapot", unchanged));
    EXPECT_EQ(unchanged, MeshKind::Sphere);
}

}  // namespace
}  // namespace haul
