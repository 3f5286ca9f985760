#pragma once
// Camera matrices and screen conversions, free of GL so they run headless.
// A camera looks along its local +z with +y up; screen pixels have their
// origin at the top-left corner, y growing downwards.
#include "engine/core/Math.h"

namespace haul {

struct CameraView {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
};

// World to GL eye space (which looks down -z).
Mat4 CameraViewMatrix(const CameraView& camera);
Mat4 CameraProjectionMatrix(const CameraView& camera, float aspect);
Mat4 CameraViewProjection(const CameraView& camera, int screenWidth, int screenHeight);

// x, y in pixels; z is the distance in front of the camera along its forward
// axis, negative for points behind it.
Vec3 WorldToScreenPoint(const CameraView& camera, int screenWidth, int screenHeight,
                        const Vec3& world);

// The ray from the camera through a pixel, starting on the near plane.
Ray ScreenPointToRay(const CameraView& camera, int screenWidth, int screenHeight, Vec2 pixel);

}  // namespace haul
