/*
 * Reads the drive's state and speed factor each frame and sets both hum loops from them, switching
 * the loops on or off only at the first update and when the running state changes.
 */
#include "driving/DriveHum.h"

#include <algorithm>

#include "driving/DriveManager.h"
#include "engine/data/Registry.h"

float DriveHum::LevelOf(float speedFactor) {
    const float limit =
        speedFactor >= 0 ? DriveManager::kForwardLimit : -DriveManager::kReverseLimit;
    // A factor of 1.75 forward and one of -1 in reverse both give 0.5; the clamp takes up the
    // frame in which the ramp oversteps its limit.
    return std::clamp(std::abs(speedFactor) / limit, 0.0f, 1.0f);
}

void DriveHum::Update() {
    DriveManager* drive = manager ? manager.Get() : DriveManager::handle.Get();
    const bool running = drive && (drive->_driveEvents == DriveEvents::Driving ||
                                   drive->_driveEvents == DriveEvents::HitBack);
    const float level = running ? LevelOf(drive->forceMultiply) : 0.0f;
    for (haul::SoundLoop* loop : {engine.Get(), wheels.Get()}) {
        if (!loop) continue;
        loop->level = level;
        if (!applied_ || running != running_) loop->SetEnabled(running);
    }
    running_ = running;
    applied_ = true;
}

void DriveHum::Describe(haul::TypeBuilder<DriveHum>& t) {
    t.Field("manager", &DriveHum::manager)
        .Field("engine", &DriveHum::engine)
        .Field("wheels", &DriveHum::wheels)
        .State("running", &DriveHum::running_);
}
