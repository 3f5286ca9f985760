/*
 * Counts measured frames and resets the truck's pose at each lap's end.
 */
#include "bench/support/DriveLap.h"

#include "driving/DriveManager.h"
#include "engine/physics/Rigidbody.h"

namespace haul {

DriveLap::DriveLap(Engine& engine, int framesPerLap, int settle)
    : truck_(DriveManager::handle->rb->transform()), framesPerLap_(framesPerLap) {
    Back();
    for (int i = 0; i < settle; ++i) engine.RunFrame();
}

void DriveLap::AfterFrame() {
    if (++frame_ % framesPerLap_ == 0) Back();
}

void DriveLap::Back() {
    // Height is kept; only x, z and the rotation are reset, not the velocity.
    truck_.SetPosition({0, truck_.position().y, 0});
    truck_.SetLocalEulerAngles({0, 0, 0});
}

}  // namespace haul
