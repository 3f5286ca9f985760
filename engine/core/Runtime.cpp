/*
 * Stateless front for game code: each function looks up the current engine anew and passes the
 * call to it, to its scene or to its platform, so nothing is cached between calls or across a
 * scene load. Except for vibration, the calls have no path for a missing engine and belong in code
 * that runs while one is current.
 */
#include "engine/core/Runtime.h"

namespace haul {

float Time::deltaTime() {
    return Engine::Current().deltaTime();
}
double Time::time() {
    return Engine::Current().time();
}
int Time::frameCount() {
    return Engine::Current().frameCount();
}

bool Input::TouchHeld() {
    return Engine::Current().touch().held;
}
bool Input::TouchPressed() {
    return Engine::Current().touch().pressedThisFrame;
}
bool Input::TouchReleased() {
    return Engine::Current().touch().releasedThisFrame;
}
Vec2 Input::TouchPosition() {
    return Engine::Current().touch().position;
}

void Haptics::Vibrate(const HapticPulse& pulse) {
    // With no current engine the pulse is simply dropped.
    if (Engine* engine = Engine::CurrentOrNull()) engine->Vibrate(pulse);
}

int Screen::width() {
    return Engine::Current().platform().ScreenWidth();
}
int Screen::height() {
    return Engine::Current().platform().ScreenHeight();
}

void SceneManager::LoadScene(int buildIndex) {
    Engine::Current().RequestSceneLoad(buildIndex);
}
int SceneManager::ActiveSceneIndex() {
    return Engine::Current().scene().buildIndex();
}
int SceneManager::SceneCount() {
    return Engine::Current().sceneCount();
}

GameObject* CreateGameObject(std::string name) {
    // The scene's object list owns the result, so the pointer must not be deleted by the caller.
    return Engine::Current().scene().CreateObject(std::move(name));
}
void Destroy(GameObject* object, float delay) {
    Engine::Current().Destroy(object, delay);
}
void Destroy(Component* component, float delay) {
    Engine::Current().Destroy(component, delay);
}
void DontDestroyOnLoad(GameObject* object) {
    Engine::Current().DontDestroyOnLoad(object);
}

}  // namespace haul
