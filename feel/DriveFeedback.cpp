#include "feel/DriveFeedback.h"

#include "engine/data/Registry.h"

#include <cmath>

#include "driving/DriveManager.h"
#include "engine/core/Transform.h"
#include "feel/CameraShake.h"
#include "feel/DustPuffs.h"
#include "feel/FeelClock.h"
#include "feel/Vibration.h"

namespace {
// Dust rises from where the tyre meets the road, not from the hub, and a
// little outside the body, where the camera behind the truck sees it.
const haul::Vec3 kWheelToRoad{0, -0.3f, 0};
constexpr float kOutsideBody = 0.45f;
}  // namespace

void DriveFeedback::Update() {
    DriveManager* drive = manager ? manager.Get() : DriveManager::handle.Get();
    if (!drive) return;
    const DriveEvents state = drive->_driveEvents;
    const float timer = drive->hitBackSecondsLeft();
    // A knock-back begins when the state turns to HitBack, or when the
    // timer is back at its start within HitBack: the knock-back before
    // ended and a new one began between two looks.
    if (state == DriveEvents::HitBack && (lastState_ != DriveEvents::HitBack || timer > lastTimer_))
        KnockBack();
    lastState_ = state;
    lastTimer_ = timer;

    const float dt = FeelDeltaTime();
    if (turnDust_ > 0) turnDust_ -= dt;
    const float turnRate = std::abs(drive->steering() * drive->forceMultiply);
    if (state == DriveEvents::Driving && turnRate >= hardTurn && turnDust_ <= 0 && dt > 0) {
        turnDust_ = turnDustInterval;
        const float strength = std::min(1.0f, turnRate / (hardTurn * 3));
        if (wheels.size() >= 2) {
            PuffAt(wheels.size() - 1, strength);
            PuffAt(wheels.size() - 2, strength);
        }
    }
}

void DriveFeedback::KnockBack() {
    ++knockBacks_;
    CameraShake::KickMain(knockShake);
    Vibration::Buzz(Vibration::kKnockBack);
    for (size_t i = 0; i < wheels.size(); ++i) PuffAt(i, 1);
}

void DriveFeedback::PuffAt(size_t wheel, float strength) {
    DustPuffs* dust = DustPuffs::handle.Get();
    const haul::Transform* w = wheels[wheel].Get();
    if (!dust || !w) return;
    const haul::Transform* truck = w;
    while (truck->parent()) truck = truck->parent();
    haul::Vec3 out = w->position() - truck->position();
    out.y = 0;
    dust->Puff(w->position() + kWheelToRoad + haul::SafeNormalize(out) * kOutsideBody, strength);
}

void DriveFeedback::Describe(haul::TypeBuilder<DriveFeedback>& t) {
    t.Field("manager", &DriveFeedback::manager)
        .Field("wheels", &DriveFeedback::wheels)
        .Field("knockShake", &DriveFeedback::knockShake)
        .Range(0, 1)
        .Field("hardTurn", &DriveFeedback::hardTurn)
        .Above(0, 10000)
        .Field("turnDustInterval", &DriveFeedback::turnDustInterval)
        .Above(0, 60)
        .State("knockBacks", &DriveFeedback::knockBacks_);
}
