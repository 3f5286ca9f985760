/*
 * Checks the projection from world to screen and the ray from screen to world, against each other
 * and against points worked out by hand. Forward is +z in camera space, screen y grows downwards
 * from the top row, and the z of a screen point is its distance along the camera's forward axis.
 * Tests that loop over the poses build their points from the camera's own position and rotation,
 * so one expected result holds for each pose.
 */
#include <gtest/gtest.h>

#include "engine/render/CameraMath.h"

namespace haul {
namespace {

constexpr int kW = 540, kH = 960;

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;  // degrees
};

const Pose kPoses[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}},
    {"turned and raised", {3, 2, 1}, {0, 90, 0}},
    {"looking down", {0, 8, -10}, {35, 0, 0}},
    {"rolled and yawed", {-4, 1, 6}, {10, 200, 15}},
};

// The lens is the same for each pose, so only position and rotation vary between cases.
CameraView MakeCamera(const Pose& p) {
    CameraView c;
    c.position = p.position;
    c.rotation = QuatFromEuler(p.euler);
    c.fieldOfView = 60;
    c.nearClip = 0.3f;
    c.farClip = 1000;
    return c;
}

TEST(CameraMath, PointStraightAheadProjectsToTheScreenCentre) {
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        CameraView cam = MakeCamera(pose);
        Vec3 forward = cam.rotation * Vec3(0, 0, 1);
        for (float d : {0.5f, 7.0f, 300.0f}) {
            Vec3 s = WorldToScreenPoint(cam, kW, kH, cam.position + forward * d);
            EXPECT_NEAR(s.x, kW / 2.0f, 0.05f);
            EXPECT_NEAR(s.y, kH / 2.0f, 0.05f);
            // The tolerance grows with the distance, 0.0005 at 0.5 and 0.3 at 300, because float
            // rounding grows with the size of the numbers.
            EXPECT_NEAR(s.z, d, 1e-3f * d);
        }
    }
}

TEST(CameraMath, RightIsRightAndUpIsTowardsTheTopRow) {
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        CameraView cam = MakeCamera(pose);
        Vec3 ahead = cam.position + cam.rotation * Vec3(0, 0, 10);
        Vec3 right = WorldToScreenPoint(cam, kW, kH, ahead + cam.rotation * Vec3(1, 0, 0));
        Vec3 up = WorldToScreenPoint(cam, kW, kH, ahead + cam.rotation * Vec3(0, 1, 0));
        // One unit sideways at depth 10 is about 83 pixels here: 480 / (10 * tan 30°). The margin
        // of 10 therefore tests the direction, not the exact scale.
        EXPECT_GT(right.x, kW / 2.0f + 10);
        EXPECT_NEAR(right.y, kH / 2.0f, 0.05f);
        EXPECT_LT(up.y, kH / 2.0f - 10);
        EXPECT_NEAR(up.x, kW / 2.0f, 0.05f);
    }
}

TEST(CameraMath, ScreenEdgesFollowTheVerticalFieldOfView) {
    CameraView cam = MakeCamera(kPoses[0]);
    // At 60 degrees, a point at 30 degrees above the axis sits on the top row.
    float t = std::tan(glm::radians(30.0f));
    Vec3 top = WorldToScreenPoint(cam, kW, kH, Vec3(0, t * 5, 5));
    EXPECT_NEAR(top.y, 0.0f, 0.05f);
    // The field of view is vertical, so the half width is the half height times the aspect: at
    // depth 5, 2.887 * 0.5625 is about 1.624. Without the cast, 540 / 960 would be an integer
    // division and give 0.
    float aspect = static_cast<float>(kW) / kH;
    Vec3 left = WorldToScreenPoint(cam, kW, kH, Vec3(-t * aspect * 5, 0, 5));
    EXPECT_NEAR(left.x, 0.0f, 0.05f);
}

TEST(CameraMath, RayThroughAPixelProjectsBackOntoThatPixel) {
    const Vec2 pixels[] = {{0, 0}, {270, 480}, {539, 959}, {100, 800}, {500, 20}};
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        CameraView cam = MakeCamera(pose);
        Vec3 forward = cam.rotation * Vec3(0, 0, 1);
        for (Vec2 px : pixels) {
            Ray ray = ScreenPointToRay(cam, kW, kH, px);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // The ray starts on the near plane.
            EXPECT_NEAR(glm::dot(ray.origin - cam.position, forward), cam.nearClip, 1e-4f);
            // Any point along the ray must land on the same pixel, from its origin at 0 to far out
            // at 50.
            for (float t : {0.0f, 2.0f, 50.0f}) {
                Vec3 s = WorldToScreenPoint(cam, kW, kH, ray.origin + ray.direction * t);
                EXPECT_NEAR(s.x, px.x, 0.02f);
                EXPECT_NEAR(s.y, px.y, 0.02f);
                EXPECT_GT(s.z, 0.0f);
            }
        }
    }
}

TEST(CameraMath, PointBehindTheCameraHasNegativeDepth) {
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        CameraView cam = MakeCamera(pose);
        // Only the -4 along forward counts for the depth; the small sideways parts must not change
        // it.
        Vec3 back = cam.rotation * Vec3(0.3f, -0.2f, -4.0f);
        Vec3 s = WorldToScreenPoint(cam, kW, kH, cam.position + back);
        EXPECT_NEAR(s.z, -4.0f, 1e-4f);
    }
}

TEST(CameraMath, DepthIsDistanceAlongForwardNotAlongTheRay) {
    CameraView cam = MakeCamera(kPoses[0]);
    Vec3 s = WorldToScreenPoint(cam, kW, kH, Vec3(3, 0, 4));
    // The point is 5 units from the camera in a straight line (3, 4, 5), but 4 units along
    // forward.
    EXPECT_NEAR(s.z, 4.0f, 1e-5f);
}

}  // namespace
}  // namespace haul
