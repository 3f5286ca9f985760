#pragma once
// The scene's eye: a perspective camera looking along its object's forward
// (+z) axis. Screen conversions use the platform's screen size, so they work
// headless as well as on screen.
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/render/CameraMath.h"

namespace haul {

class Camera final : public Component {
    HAUL_COMPONENT(Camera)
  public:
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // The sky behind everything, from straight up down to the horizon.
    Color skyTop{0.30f, 0.60f, 0.95f, 1};
    Color skyHorizon{0.80f, 0.91f, 0.99f, 1};

    // The first active camera on an object tagged "MainCamera", else the
    // first active camera at all; none when there is no active camera.
    static Camera* main();

    CameraView view() const;
    // What the screen shows: the view moved by the shake below, in the
    // camera's own axes. Only the picture shakes: the transform, the screen
    // conversions (touch rays, the bot's eyes) and everything in the world
    // keep the view without it.
    CameraView shownView() const;
    void SetShake(Vec3 localOffset, Vec3 eulerDegrees) {
        shakeOffset_ = localOffset;
        shakeAngles_ = eulerDegrees;
    }
    Vec3 shakeOffset() const { return shakeOffset_; }
    Vec3 shakeAngles() const { return shakeAngles_; }
    // Pixels from the top-left corner; z is the distance in front of the camera.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The ray through a screen pixel, from the near plane.
    Ray ScreenPointToRay(Vec2 screen) const;

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<Camera>& t);

  private:
    Vec3 shakeOffset_{0};
    Vec3 shakeAngles_{0};
};

}  // namespace haul
