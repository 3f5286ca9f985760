#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Runtime.h"

// The time an effect advances by in this frame: the frame's delta, or none
// while the app is in the background, so that nothing cosmetic moves on
// behind the player's back.
inline float FeelDeltaTime() {
    haul::Engine* engine = haul::Engine::CurrentOrNull();
    if (!engine || engine->appPaused()) return 0;
    return engine->deltaTime();
}
