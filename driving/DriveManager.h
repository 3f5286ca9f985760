#pragma once
#include <string>
#include <vector>

#include "driving/DriveEvents.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/physics/Rigidbody.h"
#include "levels/LevelRun.h"

// Owns the drive: moves, turns and tilts the truck by setting its transform
// each frame from the speed factor and the steering value the gear lever
// hands in, runs the knock-back after an obstacle contact, reloads the scene
// when the truck falls off the world and finishes the run at the end point.
class DriveManager : public haul::Component {
    HAUL_COMPONENT(DriveManager)
  public:
    static haul::Ref<DriveManager> handle;

    static constexpr float kForwardLimit = 3.5f;
    static constexpr float kReverseLimit = -2.0f;
    static constexpr float kRamp = 5.0f;  // speed factor units per second
    static constexpr float kHitBackSeconds = 2.0f;
    static constexpr float kFinishDistance = 4.0f;
    static constexpr float kFallHeight = -15.0f;
    static constexpr float kTiltDivisor = 30.0f;
    static constexpr float kCargoImpulse = 20.0f;
    static constexpr float kShopDelay = 2.0f;

    haul::Ref<haul::GameObject> driveCanvas;
    haul::Ref<haul::Rigidbody> rb;
    haul::Ref<haul::Transform> realCar;
    float forceMultiply = 0;
    haul::Ref<haul::Transform> camPlace;
    haul::Ref<haul::GameObject> destroyingPlane;
    haul::Ref<haul::Transform> endPoint;
    std::vector<haul::Ref<haul::GameObject>> particles;
    DriveEvents _driveEvents = DriveEvents::Idle;
    // The level being played, when the scene has one: the drive tells it of
    // the start, the fall and the finish, whose money it commits together
    // with the next level number.
    haul::Ref<LevelRun> level;

    void Awake() override;
    void Update() override;

    // Ramps the speed factor towards the forward or the reverse limit at
    // kRamp per second and stores the steering value.
    void IncreaseOrDecreaseGearSpeed(bool increasing, float rotateSpeed);
    void StartDrive();
    // Knocks the truck back and throws the cargo still aboard along the
    // travel direction; ignored while a knock-back counts down.
    void StartHitBack();

    // From the point behind the truck to the truck, made unit length and
    // then laid flat (not normalised again).
    haul::Vec3 TravelDirection() const;
    float steering() const { return rotSpeed; }
    float hitBackSecondsLeft() const { return hitBackTimer; }

    static void Describe(haul::TypeBuilder<DriveManager>& t);

  private:
    void driving();
    void HitBackStep();
    void FinishStep();

    float rotSpeed = 0;
    float hitBackTimer = kHitBackSeconds;
    // The knock-back's log line, built in room kept from the start: a knock
    // mid-drive allocates nothing.
    std::string forceLine_;
};
