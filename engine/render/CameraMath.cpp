#include "engine/render/CameraMath.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace haul {

namespace {
float Aspect(int w, int h) {
    return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}
}  // namespace

Mat4 CameraViewMatrix(const CameraView& camera) {
    // The camera's world pose, inverted, then its +z turned into GL's -z.
    Mat4 pose =
        glm::translate(Mat4(1), camera.position) * glm::mat4_cast(glm::normalize(camera.rotation));
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 CameraProjectionMatrix(const CameraView& camera, float aspect) {
    float nearClip = std::max(camera.nearClip, 1e-4f);
    float farClip = std::max(camera.farClip, nearClip * 1.001f);
    float fov = std::clamp(camera.fieldOfView, 1e-3f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
}

Mat4 CameraViewProjection(const CameraView& camera, int screenWidth, int screenHeight) {
    return CameraProjectionMatrix(camera, Aspect(screenWidth, screenHeight)) *
           CameraViewMatrix(camera);
}

Vec3 WorldToScreenPoint(const CameraView& camera, int screenWidth, int screenHeight,
                        const Vec3& world) {
    Vec4 clip = CameraViewProjection(camera, screenWidth, screenHeight) * Vec4(world, 1);
    Vec3 forward = glm::normalize(camera.rotation) * Vec3(0, 0, 1);
    float depth = glm::dot(world - camera.position, forward);
    // clip.w is the eye depth too; guard the divide for points on the camera plane.
    float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
    float ndcX = clip.x / w, ndcY = clip.y / w;
    float x = (ndcX * 0.5f + 0.5f) * static_cast<float>(screenWidth);
    float y = (0.5f - ndcY * 0.5f) * static_cast<float>(screenHeight);
    return {x, y, depth};
}

Ray ScreenPointToRay(const CameraView& camera, int screenWidth, int screenHeight, Vec2 pixel) {
    // Worked out in the camera's own frame rather than by inverting the
    // projection, which loses precision towards the far plane.
    float ndcX = screenWidth > 0 ? pixel.x / static_cast<float>(screenWidth) * 2.0f - 1.0f : 0.0f;
    float ndcY = screenHeight > 0 ? 1.0f - pixel.y / static_cast<float>(screenHeight) * 2.0f : 0.0f;
    float fov = std::clamp(camera.fieldOfView, 1e-3f, 179.0f);
    float tanHalf = std::tan(glm::radians(fov) * 0.5f);
    Vec3 local(ndcX * tanHalf * Aspect(screenWidth, screenHeight), ndcY * tanHalf, 1.0f);
    Quat rotation = glm::normalize(camera.rotation);
    float nearClip = std::max(camera.nearClip, 1e-4f);
    Ray ray;
    ray.origin = camera.position + rotation * (local * nearClip);
    ray.direction = SafeNormalize(rotation * local);
    return ray;
}

}  // namespace haul
