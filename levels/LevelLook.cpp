#include "levels/LevelLook.h"

#include "engine/core/Log.h"
#include "engine/data/Registry.h"
#include "engine/render/Camera.h"

void LevelLook::Awake() {
    haul::Camera* camera = haul::Camera::main();
    if (!camera) {
        // A level tried without scene 0's camera (a check, a tool) keeps no sky.
        haul::Log::Info("LevelLook: no main camera to take the level's sky");
        return;
    }
    camera->skyTop = skyTop;
    camera->skyHorizon = skyHorizon;
}

void LevelLook::Describe(haul::TypeBuilder<LevelLook>& t) {
    t.Field("skyTop", &LevelLook::skyTop).Field("skyHorizon", &LevelLook::skyHorizon);
}
