#pragma once
// Game-facing access to the running engine: time, input, screen, scenes and
// object lifetime. Everything here acts on Engine::Current().
#include "engine/core/Engine.h"

namespace haul {

struct Time {
    static float deltaTime();
    static double time();
    static int frameCount();
};

// The primary touch (the left mouse button on desktops). Pixels, origin at
// the top-left of the screen.
struct Input {
    static bool TouchHeld();
    static bool TouchPressed();
    static bool TouchReleased();
    static Vec2 TouchPosition();
};

// The device's vibration motor, where it has one (see Platform::Vibrate).
struct Haptics {
    static void Vibrate(const HapticPulse& pulse);
};

struct Screen {
    static int width();
    static int height();
};

struct SceneManager {
    static void LoadScene(int buildIndex);
    static int ActiveSceneIndex();
    static int SceneCount();
};

// A new empty, parentless object in the current scene.
GameObject* CreateGameObject(std::string name);
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
void DontDestroyOnLoad(GameObject* object);

}  // namespace haul
