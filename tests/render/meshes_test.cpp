#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/Meshes.h"

namespace haul {
namespace {

struct Expected {
    MeshKind kind;
    Vec3 min, max;
};

// The upright shapes are 2 tall, and the plane spans 10 by 10 with no height, so its lowest and
// highest y are both 0.
const Expected kShapes[] = {
    {MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {MeshKind::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshKind::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {MeshKind::Plane, {-5, 0, -5}, {5, 0, 5}},
};

const MeshDetail kDetails[] = {MeshDetail::Full, MeshDetail::Low, MeshDetail::Least};

const char* DetailName(MeshDetail detail) {
    return detail == MeshDetail::Full ? "" : detail == MeshDetail::Low ? " low" : " least";
}

TEST(Meshes, EachShapeHasItsEditorSizeAtEveryDetail) {
    for (MeshDetail detail : kDetails)
        for (const Expected& e : kShapes) {
            SCOPED_TRACE(std::string(MeshKindName(e.kind)) + DetailName(detail));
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
TEST(Meshes, TrianglesAndNormalsFaceOutwardsAtEveryDetail) {
    for (MeshDetail detail : kDetails)
        for (const Expected& e : kShapes) {
            SCOPED_TRACE(std::string(MeshKindName(e.kind)) + DetailName(detail));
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

TEST(Meshes, RoundShapesHaveFewerTrianglesAtEachLowerDetail) {
    for (const Expected& e : kShapes) {
        SCOPED_TRACE(MeshKindName(e.kind));
        const size_t full = BuildMesh(e.kind).indices.size();
        const size_t low = BuildMesh(e.kind, MeshDetail::Low).indices.size();
        const size_t least = BuildMesh(e.kind, MeshDetail::Least).indices.size();
        if (HasLowDetail(e.kind)) {
            EXPECT_LE(low * 2, full);
            EXPECT_LT(least, low);
        } else {
            EXPECT_EQ(low, full);
            EXPECT_EQ(least, full);
        }
    }
}

// How far inside the true shape (radius 0.5) a point of the mesh lies, as a
// share of the radius; points on a cylinder's flat ends are left out, as the
// ends' rims are its sides' (a capsule's straight part spans y -0.5..0.5).
float Inside(MeshKind kind, Vec3 p) {
    if (kind == MeshKind::Cylinder) {
        if (std::abs(std::abs(p.y) - 1) < 1e-4f) return 0;
        p.y = 0;
    } else if (kind == MeshKind::Capsule) {
        p.y -= std::clamp(p.y, -0.5f, 0.5f);
    }
    return 1 - glm::length(p) / 0.5f;
}

// The renderer picks a detail by RoundStray: it must bound how far the
// facets fall inside the shape, and closely (a bound far too large would
// keep small shapes at a detail they do not need).
TEST(Meshes, RoundStrayBoundsHowFarTheFacetsFallInside) {
    for (MeshDetail detail : kDetails)
        for (const Expected& e : kShapes) {
            SCOPED_TRACE(std::string(MeshKindName(e.kind)) + DetailName(detail));
            const float stray = RoundStray(e.kind, detail);
            if (!HasLowDetail(e.kind)) {
                EXPECT_EQ(stray, 0.0f);
                continue;
            }
            MeshData m = BuildMesh(e.kind, detail);
            float deepest = 0;
            for (size_t t = 0; t < m.indices.size(); t += 3) {
                const Vec3 a = m.vertices[m.indices[t]].position;
                const Vec3 b = m.vertices[m.indices[t + 1]].position;
                const Vec3 c = m.vertices[m.indices[t + 2]].position;
                for (int i = 0; i <= 8; ++i)
                    for (int j = 0; i + j <= 8; ++j)
                        deepest = std::max(
                            deepest, Inside(e.kind, a + (b - a) * (static_cast<float>(i) / 8) +
                                                        (c - a) * (static_cast<float>(j) / 8)));
            }
            EXPECT_LE(deepest, stray + 1e-5f);
            EXPECT_GE(deepest, stray * 0.85f);
        }
    EXPECT_LT(RoundStray(MeshKind::Sphere, MeshDetail::Low),
              RoundStray(MeshKind::Sphere, MeshDetail::Least));
}

TEST(Meshes, RoundRadiusIsTheRoundPartsWhateverTheLength) {
    const Mat4 turned = glm::rotate(glm::translate(Mat4(1), Vec3(3, -2, 7)), 0.7f,
                                    glm::normalize(Vec3(1, 2, 0.5f)));
    struct Case {
        MeshKind kind;
        Vec3 scale;
        float radius;
    };
    const Case cases[] = {
        {MeshKind::Cylinder, {0.8f, 9, 0.6f}, 0.4f},  // a pillar: its length leaves it thin
        {MeshKind::Cylinder, {1, 0.1f, 3}, 1.5f},     // a disc
        {MeshKind::Sphere, {1, 4, 2}, 2},             // stretched: its longest axis
        {MeshKind::Capsule, {0.5f, 3, 0.5f}, 1.5f},   // its ends are round along y too
        {MeshKind::Box, {2, 2, 2}, 0},
        {MeshKind::Plane, {1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MeshKindName(c.kind));
        EXPECT_NEAR(RoundRadius(c.kind, glm::scale(Mat4(1), c.scale)), c.radius, 1e-5f);
        EXPECT_NEAR(RoundRadius(c.kind, glm::scale(turned, c.scale)), c.radius, 1e-5f);
    }
}

TEST(Meshes, NamesRoundTrip) {
    for (const Expected& e : kShapes) {
        MeshKind back = MeshKind::Plane;
        ASSERT_TRUE(MeshKindFromName(MeshKindName(e.kind), back));
        EXPECT_EQ(back, e.kind);
    }
    // A failed lookup must leave the caller's value alone.
    MeshKind unchanged = MeshKind::Sphere;
    EXPECT_FALSE(MeshKindFromName("Teapot", unchanged));
    EXPECT_EQ(unchanged, MeshKind::Sphere);
}

}  // namespace
}  // namespace haul
