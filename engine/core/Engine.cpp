/*
 * Drives the whole game from RunFrame, which reads input, advances time and takes components and
 * modules through the frame's steps. Hooks go out through ForEachListener and Guard, so one that
 * throws is logged and the next still runs. Destroy and RequestSceneLoad only queue their work and
 * ScheduleRoutine parks a coroutine; RunFrame carries these out at its own points, so objects are
 * not freed while a hook pass holds pointers to them. Live engines form a chain through g_current
 * and previous_, the newest first. SetSceneBuilder has to come before any scene load.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace haul {

namespace {
Engine* g_current = nullptr;
// Slack in seconds for comparing accumulated times: a step or wait due at 0.02 still counts as due
// at 0.0199999.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Engine::Engine(EngineOptions options, std::unique_ptr<Platform> platform)
    : options_(options), platform_(std::move(platform)) {
    previous_ = g_current;
    g_current = this;
    if (options_.seeded) random_.Seed(options_.seed);
    scene_ = std::make_unique<Scene>(-1, "empty");
    persistent_ = std::make_unique<Scene>(-1, "persistent");
    routines_.reserve(256);
    destroys_.reserve(256);
    iteration_.reserve(2048);
    destroyStack_.reserve(64);  // an object and its children, destroyed mid-run
    lastClock_ = platform_->Now();
}

Engine::~Engine() {
    // Coroutine frames go before the scenes, since their locals may refer to objects the scenes
    // own.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    scene_->DestroyAll();
    persistent_->DestroyAll();
    // Modules outlive both scenes, so teardown code that calls FindModule still finds them.
    modules_.clear();
    // Engines need not go in reverse order of creation: unlink this one
    // wherever it sits in the chain of live engines.
    if (g_current == this) {
        g_current = previous_;
    } else {
        // With A, B and C created in turn and B destroyed first, the walk starts at C, finds B
        // behind it and links C to A.
        for (Engine* e = g_current; e; e = e->previous_) {
            if (e->previous_ == this) {
                e->previous_ = previous_;
                break;
            }
        }
    }
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}
Engine* Engine::CurrentOrNull() {
    return g_current;
}

void Engine::AddModule(std::unique_ptr<EngineModule> module) {
    modules_.push_back(std::move(module));
}

void Engine::SetSceneBuilder(SceneBuilder builder, int sceneCount) {
    builder_ = std::move(builder);
    sceneCount_ = sceneCount;
}

void Engine::LoadSceneNow(int index) {
    if (!builder_) throw std::logic_error("no scene builder set");
    if (index < 0 || index >= sceneCount_)
        throw ArgumentOutOfRangeError("scene index " + std::to_string(index) +
                                      " is not in the build (0.." +
                                      std::to_string(sceneCount_ - 1) + ")");
    // Build the new scene completely before the old one goes, so a bad file
    // never leaves half a scene running.
    auto next = std::make_unique<Scene>(index, "scene " + std::to_string(index));
    // Until the swap below, scene() still returns the old scene, so the builder has to fill the
    // Scene it is passed. If it throws, `next` is freed and the old scene plays on.
    builder_(*this, *next, index);
    for (auto& m : modules_) m->BeforeSceneUnload(*this, *scene_);
    scene_->DestroyAll();
    scene_ = std::move(next);
    for (auto& m : modules_) m->AfterSceneLoad(*this, *scene_);
    // Pointers are copied out first because an Awake may create objects and so grow the scene's
    // own list. Modules have already seen the new scene by then.
    std::vector<GameObject*> created;
    created.reserve(scene_->objects().size());
    for (auto& o : scene_->objects()) created.push_back(o.get());
    Scene::AwakeObjects(created);
}

void Engine::RequestSceneLoad(int index) {
    if (index < 0 || index >= sceneCount_)
        throw ArgumentOutOfRangeError("scene index " + std::to_string(index) +
                                      " is not in the build");
    pendingLoad_ = index;
}

void Engine::RunFrame() {
    ++framesBegun_;
    // 1. Platform events and input.
    events_.quit = false;
    events_.pauseChanges.clear();
    events_.typed.clear();
    events_.backspaces = 0;
    events_.enter = false;
    platform_->BeginFrame(frame_, touch_, events_);
    if (events_.quit) quit_ = true;
    double now = platform_->Now();
    if (std::optional<float> dictated = platform_->FrameDelta()) {
        deltaTime_ = *dictated;
    } else if (options_.fixedDeltaTime) {
        deltaTime_ = *options_.fixedDeltaTime;
    } else {
        // The first frame has no earlier one to measure from and takes 0.02 s. After that a 0.5 s
        // stall counts as 0.1 s, which is about five physics steps.
        deltaTime_ = frame_ == 0
                         ? kFixedStep
                         : static_cast<float>(std::min<double>(now - lastClock_, kMaxDeltaTime));
    }
    lastClock_ = now;
    time_ += deltaTime_;
    for (bool paused : events_.pauseChanges) {
        appPaused_ = paused;
        CallOnApplicationPause(paused);
        for (auto& m : modules_) m->ApplicationPause(*this, paused);
    }
    for (auto& m : modules_) m->AfterInput(*this);

    // 2. Physics at a fixed step.
    physicsAccumulator_ += deltaTime_;
    // The remainder carries over: two frames of 0.05 s run two steps and keep 0.01, then run three
    // and keep about nothing.
    while (physicsAccumulator_ + kTimeEpsilon >= kFixedStep) {
        physicsAccumulator_ -= kFixedStep;
        for (auto& m : modules_) m->FixedStep(*this, kFixedStep);
    }

    // 3-6.
    RunStarts();
    RunUpdates();
    ResumeRoutines();
    RunDestroys();

    // 7. Render.
    for (auto& m : modules_) m->Render(*this);
    for (auto& m : modules_) m->Gui(*this);
    for (auto& m : modules_) m->AfterRender(*this);
    platform_->EndFrame();

    // 8. Scene load.
    ApplySceneLoad();
    ++frame_;
}

template <class F>
void Engine::ForEachListener(Hook hook, F&& f) {
    // A snapshot: components made or moved during this pass wait for the
    // next frame; destroyed ones stay allocated until the sweep, so the
    // pointers hold for the whole pass.
    iteration_.clear();
    const auto& persistent = persistent_->Listeners(hook);
    const auto& current = scene_->Listeners(hook);
    iteration_.insert(iteration_.end(), persistent.begin(), persistent.end());
    iteration_.insert(iteration_.end(), current.begin(), current.end());
    for (size_t i = 0; i < iteration_.size(); ++i) {
        Component* c = iteration_[i];
        // Checked at each turn, not when the snapshot is taken, because an earlier hook in this
        // pass may have disabled or destroyed the component.
        if (c->destroyed_ || !c->isActiveAndEnabled()) continue;
        f(*c);
    }
}

void Engine::RunStarts() {
    ForEachListener(Hook::Start, [this](Component& c) {
        if (c.started_ || !c.awoken_) return;
        // Marked before the call, so a Start that throws is not repeated. A type with only Update
        // is marked here too, as RunUpdates skips whatever has not started.
        c.started_ = true;
        if (c.HasHook(Hook::Start)) Guard(c, "Start", [&c] { c.Start(); });
    });
    persistent_->DropStarted();
    scene_->DropStarted();
}

void Engine::RunUpdates() {
    ForEachListener(Hook::Update, [this](Component& c) {
        // A component attached or enabled after this frame's Start pass has no Start behind it
        // yet, so its first Update waits a frame.
        if (!c.started_) return;
        Guard(c, "Update", [&c] { c.Update(); });
    });
}

bool Engine::HasListeners(Hook hook) const {
    return !persistent_->Listeners(hook).empty() || !scene_->Listeners(hook).empty();
}

void Engine::CallOnGUI() {
    ForEachListener(Hook::OnGUI, [this](Component& c) {
        if (!c.awoken_) return;
        Guard(c, "OnGUI", [&c] { c.OnGUI(); });
    });
}

void Engine::CallOnApplicationPause(bool paused) {
    ForEachListener(Hook::OnApplicationPause, [this, paused](Component& c) {
        if (!c.awoken_) return;
        Guard(c, "OnApplicationPause", [&c, paused] { c.OnApplicationPause(paused); });
    });
}

void Engine::ScheduleRoutine(Component& owner, Routine routine) {
    // The routine has already run to its first wait, so it may have failed or finished by now.
    // Release hands over the handle, and from here each path that holds one destroys it or stores
    // it in routines_.
    Routine::Handle h = routine.Release();
    if (!h) return;
    if (h.promise().failure) {
        try {
            std::rethrow_exception(h.promise().failure);
        } catch (const std::exception& e) {
            LogHookFailure(owner, "frame routine", e.what());
        } catch (...) {
            LogHookFailure(owner, "frame routine", "unknown exception");
        }
        h.destroy();
        return;
    }
    if (h.done()) {
        h.destroy();
        return;
    }
    // A wait of 0.5 s begun at time 2.0 wakes at 2.5. Started between frames, framesBegun_ is
    // still the last frame's number, so the next frame may resume it; started inside a frame, it
    // has to sit that frame out.
    routines_.push_back({h, Ref<Component>(&owner), time_ + h.promise().waitSeconds, framesBegun_});
}

void Engine::ResumeRoutines() {
    // A routine runs at most once per frame: one started or resumed in this
    // frame (in Update, or from inside a resumed routine) waits for the next.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        ScheduledRoutine& r = routines_[i];
        Component* owner = r.owner.Get();
        // A dead owner ends the routine without resuming it. Entries are emptied, not erased, so
        // the indexes hold until the loop is done.
        if (!owner || owner->destroyed_) {
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        if (r.ranInFrame == framesBegun_ || time_ + kTimeEpsilon < r.wakeTime) continue;
        Routine::Handle h = r.handle;
        h.resume();
        // `r` may have moved if the routine started another one.
        ScheduledRoutine& entry = routines_[i];
        if (h.promise().failure) {
            try {
                std::rethrow_exception(h.promise().failure);
            } catch (const std::exception& e) {
                LogHookFailure(*owner, "frame routine", e.what());
            } catch (...) {
                LogHookFailure(*owner, "frame routine", "unknown exception");
            }
            h.destroy();
            entry.handle = {};
        } else if (h.done()) {
            h.destroy();
            entry.handle = {};
        } else {
            entry.wakeTime = time_ + h.promise().waitSeconds;
            entry.ranInFrame = framesBegun_;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const ScheduledRoutine& r) { return !r.handle; }),
                    routines_.end());
}

void Engine::Destroy(GameObject* object, float delay) {
    if (!object) throw NullReferenceError("Destroy of a none object");
    // A negative delay counts as zero. A Ref, not a bare pointer, is kept because the object may
    // be gone when the time comes.
    destroys_.push_back({Ref<GameObject>(object), {}, time_ + std::max(0.0f, delay)});
}

void Engine::Destroy(Component* component, float delay) {
    if (!component) throw NullReferenceError("Destroy of a none component");
    destroys_.push_back({{}, Ref<Component>(component), time_ + std::max(0.0f, delay)});
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) throw NullReferenceError("DontDestroyOnLoad of a none object");
    // MoveRootTo takes a root, so asking for a child keeps its whole tree, from the topmost parent
    // down.
    GameObject* root = object;
    while (root->transform().parent()) root = &root->transform().parent()->gameObject();
    root->scene().MoveRootTo(*root, *persistent_);
}

void Engine::DestroySubtree(GameObject& root) {
    destroyStack_.clear();
    destroyStack_.push_back(&root);
    while (!destroyStack_.empty()) {
        GameObject* o = destroyStack_.back();
        destroyStack_.pop_back();
        for (Transform* child : o->transform().children())
            destroyStack_.push_back(&child->gameObject());
        DestroyObjectNow(*o);
    }
}

void Engine::DestroyObjectNow(GameObject& o) {
    if (o.destroyed_) return;
    for (auto& c : o.components_) {
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        Component* raw = c.get();
        if (raw->awoken_) Guard(*raw, "OnDestroy", [raw] { raw->OnDestroy(); });
    }
    o.destroyed_ = true;
    o.scene_->needsSweep_ = true;
    Scene::NoteStructureChange();
}

void Engine::RunDestroys() {
    // Requests added by an OnDestroy lie beyond `count` and wait for the next frame, even with no
    // delay.
    size_t count = destroys_.size();
    for (size_t i = 0; i < count; ++i) {
        if (time_ + kTimeEpsilon < destroys_[i].time) continue;
        // Take the entry out first: an OnDestroy may ask for more destroys,
        // and the push can move the vector.
        GameObject* o = destroys_[i].object.Get();
        Component* c = destroys_[i].component.Get();
        destroys_[i] = {{}, {}, -1};
        if (o && !o->destroyed_) {
            o->transform().DetachFromParent();
            DestroySubtree(*o);
        }
        // A Transform cannot be destroyed by itself: the request is dropped without a message.
        if (c && !c->destroyed_ && c != &c->transform()) {
            c->destroyed_ = true;
            if (c->awoken_) Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
            c->gameObject().scene_->needsSweep_ = true;
            Scene::NoteStructureChange();
        }
    }
    destroys_.erase(std::remove_if(destroys_.begin(), destroys_.end(),
                                   [](const PendingDestroy& d) { return d.time < 0; }),
                    destroys_.end());
    scene_->Sweep();
    persistent_->Sweep();
}

void Engine::ApplySceneLoad() {
    if (!pendingLoad_) return;
    int index = *pendingLoad_;
    // Cleared before loading, so a request made by an Awake in the new scene is kept for the next
    // frame, and a load that throws is not retried.
    pendingLoad_.reset();
    LoadSceneNow(index);
}

void Engine::LogHookFailure(Component& c, const char* hook, const char* what) {
    Log::Error(std::string(c.TypeName()) + "." + hook + " on '" + c.gameObject().Path() +
               "' failed: " + what);
}

}  // namespace haul
