#pragma once
// The frame loop. One frame, in this order:
//   1. platform events and input; app pause/resume → OnApplicationPause,
//      then modules' ApplicationPause;
//      modules' AfterInput (UI press/release and clicks)
//   2. physics: fixed steps of 0.02 s, zero or more, to catch up with time;
//      contact-began delivered as OnCollisionEnter after each step
//   3. Start for components that have not started
//   4. Update
//   5. frame routines whose wait is over resume (each at most once)
//   6. deferred destroys whose time has come
//   7. modules render: 3D, UI, then the immediate-mode GUI (OnGUI); the
//      frame is shown
//   8. a requested scene load takes effect
// OnApplicationPause, Start, Update and OnGUI visit only the components whose
// type overrides that hook (each scene keeps a list per hook, filled when a
// component is attached), persistent objects first, each in attach order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace haul {

class Engine;

// A subsystem plugged into the frame loop (physics, renderer, UI, GUI, audio,
// screenshots, the save note; the program adds its own, such as --watch).
class EngineModule {
  public:
    virtual ~EngineModule() = default;
    virtual void AfterInput(Engine&) {}
    // The app went to the background (true) or came back (false), after the
    // components' OnApplicationPause.
    virtual void ApplicationPause(Engine&, bool /*paused*/) {}
    virtual void FixedStep(Engine&, float /*dt*/) {}
    virtual void Render(Engine&) {}
    // Runs between the GUI's frame begin and end; calls engine.CallOnGUI().
    virtual void Gui(Engine&) {}
    // After everything is drawn, before the frame is shown (screenshots).
    virtual void AfterRender(Engine&) {}
    virtual void BeforeSceneUnload(Engine&, Scene&) {}
    virtual void AfterSceneLoad(Engine&, Scene&) {}
};

struct EngineOptions {
    std::optional<float> fixedDeltaTime;  // --dt; otherwise the platform clock
    uint32_t seed = 0;
    bool seeded = false;
    // Off (--no-vibrate): no buzz reaches the platform, whatever asks.
    bool vibrate = true;
};

// Builds scene `index` into `scene`; throws DataError on a bad file.
using SceneBuilder = std::function<void(Engine&, Scene&, int index)>;

class Engine {
  public:
    static constexpr float kFixedStep = 0.02f;
    // A frame longer than this is cut short, so a stall does not run a burst
    // of physics steps.
    static constexpr float kMaxDeltaTime = 0.1f;

    Engine(EngineOptions options, std::unique_ptr<Platform> platform);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the most recently constructed live one).
    static Engine& Current();
    static Engine* CurrentOrNull();

    void AddModule(std::unique_ptr<EngineModule> module);
    template <class T>
    T* FindModule() const {
        for (auto& m : modules_)
            if (auto* t = dynamic_cast<T*>(m.get())) return t;
        return nullptr;
    }

    void SetSceneBuilder(SceneBuilder builder, int sceneCount);
    // Loads a scene at once (start-up and tests). Throws on a bad file.
    void LoadSceneNow(int index);
    // Loads after the current frame.
    void RequestSceneLoad(int index);
    int sceneCount() const { return sceneCount_; }

    void RunFrame();
    bool quitRequested() const { return quit_; }
    void Quit() { quit_ = true; }

    Scene& scene() { return *scene_; }
    Scene& persistentScene() { return *persistent_; }
    Platform& platform() { return *platform_; }
    const TouchState& touch() const { return touch_; }
    // This frame's platform events (app pause, keys typed).
    const PlatformEvents& events() const { return events_; }
    RandomGenerator& random() { return random_; }
    // Whether the app is in the background (the latest pause change).
    bool appPaused() const { return appPaused_; }
    // Hands a buzz to the platform unless vibration is off for this run or
    // the app is in the background.
    void Vibrate(const HapticPulse& pulse) {
        if (options_.vibrate && !appPaused_) platform_->Vibrate(pulse);
    }

    int frameCount() const { return frame_; }
    float deltaTime() const { return deltaTime_; }
    double time() const { return time_; }

    // Deferred destruction at the end of the frame in which `delay` has run out.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    void DontDestroyOnLoad(GameObject* object);

    void ScheduleRoutine(Component& owner, Routine routine);
    // Frame routines waiting to resume.
    int routineCount() const { return static_cast<int>(routines_.size()); }

    // Calls a hook inside the guard: an exception is logged with the object
    // and component names, and the frame goes on.
    template <class F>
    void Guard(Component& c, const char* hook, F&& f);
    void CallOnGUI();
    // Whether any component of the persistent objects or the scene listens
    // to the hook (enabled or not): a module with nothing to call skips its work.
    bool HasListeners(Hook hook) const;
    void CallOnApplicationPause(bool paused);

  private:
    void RunStarts();
    void RunUpdates();
    void ResumeRoutines();
    void RunDestroys();
    void ApplySceneLoad();
    void DestroySubtree(GameObject& root);
    void DestroyObjectNow(GameObject& object);
    void LogHookFailure(Component& c, const char* hook, const char* what);
    // Calls f on each live, active and enabled component on the list of
    // `hook`: the persistent objects' first, then the scene's.
    template <class F>
    void ForEachListener(Hook hook, F&& f);

    struct ScheduledRoutine {
        Routine::Handle handle;
        Ref<Component> owner;
        double wakeTime;
        int ranInFrame;  // framesBegun_ when it last ran; it waits for a later frame
    };
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double time;
    };

    EngineOptions options_;
    std::unique_ptr<Platform> platform_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;
    SceneBuilder builder_;
    int sceneCount_ = 0;
    std::optional<int> pendingLoad_;

    TouchState touch_;
    PlatformEvents events_;
    RandomGenerator random_;
    int frame_ = 0;
    // Counts RunFrame calls from their start, so work done inside a frame can
    // be told apart from work done between frames.
    int framesBegun_ = 0;
    float deltaTime_ = 0;
    double time_ = 0;
    double lastClock_ = 0;
    double physicsAccumulator_ = 0;
    bool quit_ = false;
    bool appPaused_ = false;

    std::vector<ScheduledRoutine> routines_;
    std::vector<PendingDestroy> destroys_;
    std::vector<Component*> iteration_;
    std::vector<GameObject*> destroyStack_;
    Engine* previous_ = nullptr;
};

template <class F>
void Engine::Guard(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogHookFailure(c, hook, e.what());
    } catch (...) {
        LogHookFailure(c, hook, "unknown exception");
    }
}

}  // namespace haul
