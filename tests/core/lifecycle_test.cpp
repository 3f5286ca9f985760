// The frame order of Engine.h, seen through a component that writes every
// callback it gets into a shared log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

using Lines = std::vector<std::string>;

class Recorder : public Component {
    HAUL_COMPONENT(Recorder)
  public:
    Recorder(Lines& log, std::string label) : log_(log), label_(std::move(label)) {}

    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy();
    }

    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

  private:
    void Note(const char* hook) { log_.push_back(label_ + "." + hook); }

    Lines& log_;
    std::string label_;
};

// Throws from the hook it is told to.
class Thrower : public Component {
    HAUL_COMPONENT(Thrower)
  public:
    explicit Thrower(std::string hook) : hook_(std::move(hook)) {}
    void Awake() override { Fail("Awake"); }
    void Start() override { Fail("Start"); }
    void Update() override { Fail("Update"); }

  private:
    // The hook's name is part of the message, so a test can tell from the log which call failed.
    // In its other hooks the component does nothing.
    void Fail(const char* hook) {
        if (hook_ == hook) throw std::runtime_error("boom in " + hook_);
    }
    std::string hook_;
};

class LifecycleTest : public ::testing::Test {
  protected:
    // The cast relies on the engine below being built with a HeadlessPlatform.
    HeadlessPlatform& platform() { return static_cast<HeadlessPlatform&>(engine.platform()); }

    // Object and log label share one name, so Find and Of take the same string. On an active
    // object, Awake is already in the log when this returns.
    Recorder* Make(const std::string& label, Transform* parent = nullptr) {
        GameObject* obj = engine.scene().CreateObject(label, parent);
        return obj->AddComponent<Recorder>(log, label);
    }

    // Marks each frame in the log as "tick N" (1-based) before running it.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // ticks already has its new value when the frame runs, so callbacks can compare it
            // with the marker just written.
            log.push_back("tick " + std::to_string(++ticks));
            engine.RunFrame();
        }
    }

    // The log lines of one label, with the tick markers kept for context.
    Lines Of(const std::string& label) const {
        Lines out;
        // Position 0 makes rfind a prefix test. With the dot, label "Keeper" does not take the
        // lines of "KeeperChild".
        for (const auto& line : log)
            if (line.rfind("tick ", 0) == 0 || line.rfind(label + ".", 0) == 0) out.push_back(line);
        return out;
    }

    // Before the engine: components still write to it while the engine goes.
    Lines log;
    int ticks = 0;
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
};

TEST_F(LifecycleTest, AwakeAtCreationStartBeforeFirstUpdateThenUpdateEveryFrame) {
    Make("A");
    EXPECT_EQ(log, (Lines{"A.Awake"}));
    Tick(3);
    EXPECT_EQ(log, (Lines{"A.Awake", "tick 1", "A.Start", "A.Update", "tick 2", "A.Update",
                          "tick 3", "A.Update"}));
}

// Started before a frame, this coroutine stops at the co_await and writes its line when the next
// frame resumes it. The log is taken by reference and must live until then.
Routine Note(Lines& log, const char* text) {
    co_await NextFrame{};
    log.push_back(text);
}

TEST_F(LifecycleTest, OneFrameRunsPauseStartUpdateRoutinesThenDestroys) {
    Recorder* a = Make("A");
    a->StartRoutine(Note(log, "routine"));
    platform().QueuePause(0, true);
    // Destroy is asked for before the frame begins, yet the object still goes through the full
    // frame: pause, start, update and routine all come before OnDestroy.
    Destroy(&a->gameObject());
    Tick();
    EXPECT_EQ(log, (Lines{"A.Awake", "tick 1", "A.Pause(true)", "A.Start", "A.Update", "routine",
                          "A.OnDestroy"}));
}

// Were each component started just before its own update, the log would read A.Start, A.Update,
// B.Start, B.Update; the test rules that order out.
TEST_F(LifecycleTest, StartsOfAFrameAllRunBeforeItsUpdates) {
    Make("A");
    Make("B");
    Tick();
    EXPECT_EQ(
        log, (Lines{"A.Awake", "B.Awake", "tick 1", "A.Start", "B.Start", "A.Update", "B.Update"}));
}

// Awake runs inside AddComponent, in tick 2, while Start and the first Update wait for tick 3.
TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrameBeforeItsUpdate) {
    Recorder* a = Make("A");
    a->onUpdate = [&] {
        if (ticks != 2) return;
        a->gameObject().AddComponent<Recorder>(log, "Late");
    };
    Tick(4);
    EXPECT_EQ(Of("Late"), (Lines{"tick 1", "tick 2", "Late.Awake", "tick 3", "Late.Start",
                                 "Late.Update", "tick 4", "Late.Update"}));
}

TEST_F(LifecycleTest, ScriptedPauseAndResumeArriveBeforeThatFramesUpdate) {
    Make("A");
    // Engine frames are 0-based: frame 1 is the second tick.
    platform().QueuePause(1, true);
    platform().QueuePause(3, false);
    Tick(4);
    // Tick 3 lies between pause and resume and still has its Update: here the pause is a message
    // to components and does not stop the frames.
    EXPECT_EQ(log,
              (Lines{"A.Awake", "tick 1", "A.Start", "A.Update", "tick 2", "A.Pause(true)",
                     "A.Update", "tick 3", "A.Update", "tick 4", "A.Pause(false)", "A.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Recorder* killer = Make("Killer");
    Recorder* victim = Make("Victim");
    Make("Child", &victim->transform());
    Ref<GameObject> victimRef(&victim->gameObject());
    bool reachableInLaterUpdate = false;
    // Killer was made first, so it asks for the destroy before Victim's Update of the same frame
    // runs. Victim must still be found by name and through its Ref at that point.
    killer->onUpdate = [&] {
        if (ticks == 2) Destroy(&victim->gameObject());
    };
    victim->onUpdate = [&] {
        if (ticks == 2) reachableInLaterUpdate = engine.scene().Find("Victim") && victimRef;
    };
    Tick(2);
    EXPECT_TRUE(reachableInLaterUpdate);
    EXPECT_EQ(Of("Victim"), (Lines{"Victim.Awake", "tick 1", "Victim.Start", "Victim.Update",
                                   "tick 2", "Victim.Update", "Victim.OnDestroy"}));
    // The whole subtree goes, after every Update of the frame.
    EXPECT_EQ(log.back(), "Child.OnDestroy");
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(engine.scene().Find("Victim"), nullptr);
    EXPECT_EQ(engine.scene().Find("Child"), nullptr);
    Tick();
    EXPECT_EQ(Of("Victim").back(), "tick 3");
    EXPECT_EQ(Of("Child").back(), "tick 3");
}

// The minions' destroys are requested from within OnDestroy, while the engine is carrying out this
// frame's destroys. They form the next frame's batch instead of growing the current one, and 600
// of them must not upset the pass that is running.
TEST_F(LifecycleTest, OnDestroyMayDestroyManyMoreObjects) {
    Recorder* boss = Make("Boss");
    std::vector<Ref<GameObject>> minions;
    for (int i = 0; i < 600; ++i)
        minions.emplace_back(engine.scene().CreateObject("Minion" + std::to_string(i)));
    boss->onDestroy = [&] {
        for (auto& m : minions) Destroy(m.Get());
    };
    Destroy(&boss->gameObject());
    Tick();
    EXPECT_EQ(engine.scene().Find("Boss"), nullptr);
    // Asked for during this frame's destroys: they go at the end of the next.
    EXPECT_TRUE(minions.front() && minions.back());
    Tick();
    EXPECT_EQ(engine.scene().objectCount(), 0);
}

struct DelayedDestroyCase {
    float dt;
    int callTick;  // 0: before the first frame
    float delay;
    int lastUpdateTick;
    // GoogleTest finds this function by argument-dependent lookup and prints the case in words
    // instead of raw bytes.
    friend void PrintTo(const DelayedDestroyCase& c, std::ostream* os) {
        *os << "dt " << c.dt << ", Destroy at tick " << c.callTick << " with delay " << c.delay;
    }
};

class DelayedDestroyTest : public ::testing::TestWithParam<DelayedDestroyCase> {};

TEST_P(DelayedDestroyTest, GoesAtTheEndOfTheFirstFrameAtOrAfterTheDelay) {
    const DelayedDestroyCase& c = GetParam();
    Lines log;
    Engine engine(EngineOptions{.fixedDeltaTime = c.dt},
                  std::make_unique<HeadlessPlatform>(1080, 1920));
    int tick = 0;
    GameObject* victim = engine.scene().CreateObject("Victim");
    int lastUpdate = 0;
    auto* rec = victim->AddComponent<Recorder>(log, "Victim");
    rec->onUpdate = [&] {
        lastUpdate = tick;
        if (tick == c.callTick) Destroy(victim, c.delay);
    };
    Ref<GameObject> ref(victim);
    if (c.callTick == 0) Destroy(victim, c.delay);
    // The cap of 100 ticks turns an object that never goes into a failed check instead of an
    // endless loop.
    while (ref && tick < 100) {
        ++tick;
        engine.RunFrame();
    }
    EXPECT_EQ(lastUpdate, c.lastUpdateTick);
    EXPECT_EQ(tick, c.lastUpdateTick);  // gone at the end of that same frame
}

// The delay counts from the frame of the request. With dt 0.02, a request in tick 1 and a delay of
// 0.05, ticks 2, 3 and 4 lie 0.02, 0.04 and 0.06 later, so tick 4 is the first one due. A delay of
// 0.06 falls on tick 4 exactly and must not slip to tick 5 through rounding. A negative delay acts
// like zero: asked for in tick 3, gone at the end of tick 3.
INSTANTIATE_TEST_SUITE_P(
    Delays, DelayedDestroyTest,
    ::testing::Values(DelayedDestroyCase{0.02f, 0, 0.0f, 1}, DelayedDestroyCase{0.02f, 1, 0.0f, 1},
                      DelayedDestroyCase{0.02f, 1, 0.05f, 4},
                      DelayedDestroyCase{0.02f, 1, 0.06f, 4}, DelayedDestroyCase{0.02f, 2, 0.1f, 7},
                      DelayedDestroyCase{0.02f, 3, -1.0f, 3}, DelayedDestroyCase{0.5f, 1, 0.2f, 2},
                      DelayedDestroyCase{0.5f, 1, 1.0f, 3}));

TEST_F(LifecycleTest, RefOfADestroyedObjectReadsNullAndThrowsOnUse) {
    Recorder* rec = Make("Crate");
    Ref<GameObject> object(&rec->gameObject());
    Ref<Recorder> component(rec);
    Ref<Transform> transform(&rec->transform());
    Ref<Component> base = component;
    ASSERT_TRUE(object && component && transform && base);
    EXPECT_EQ(component->gameObject().name(), "Crate");

    Destroy(&rec->gameObject());
    Tick();
    EXPECT_FALSE(object);
    EXPECT_TRUE(component == nullptr);
    EXPECT_EQ(transform.Get(), nullptr);
    EXPECT_FALSE(base);
    EXPECT_THROW(object->name(), NullReferenceError);
    EXPECT_THROW(component->onUpdate = nullptr, NullReferenceError);
    EXPECT_THROW((*transform).position(), NullReferenceError);
    try {
        component->gameObject();
        FAIL() << "expected NullReferenceError";
    } catch (const NullReferenceError& e) {
        // The message names the type of the component, so a reader can tell which reference was
        // stale.
        EXPECT_NE(std::string(e.what()).find("Recorder whose object was destroyed"),
                  std::string::npos)
            << e.what();
    }
    // A Ref that was never set fails in the same way as one whose object has gone.
    EXPECT_THROW(Ref<GameObject>()->name(), NullReferenceError);

    // New objects reuse the freed slots; the stale handles must not see them.
    for (int i = 0; i < 8; ++i) Make("New" + std::to_string(i));
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_FALSE(transform);
}

// Both recorders sit on one object and share a type, so this also checks that the right one of the
// two is removed.
TEST_F(LifecycleTest, DestroyingAComponentAloneKeepsItsObject) {
    Recorder* keep = Make("Crate");
    auto* drop = keep->gameObject().AddComponent<Recorder>(log, "Drop");
    Ref<Recorder> dropRef(drop);
    Destroy(drop);
    Tick(2);
    EXPECT_FALSE(dropRef);
    EXPECT_EQ(keep->gameObject().GetComponent<Recorder>(), keep);
    EXPECT_EQ(Of("Drop"), (Lines{"Drop.Awake", "tick 1", "Drop.Start", "Drop.Update",
                                 "Drop.OnDestroy", "tick 2"}));
    EXPECT_EQ(Of("Crate").back(), "Crate.Update");
}

// LifecycleTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class HookFailureTest : public LifecycleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HookFailureTest, IsLoggedWithObjectAndComponentAndTheFrameGoesOn) {
    const std::string hook = GetParam();
    // The capture has to start before the Thrower is added, since with "Awake" the failure happens
    // inside AddComponent.
    Log::Capture cap;
    GameObject* parent = engine.scene().CreateObject("Truck");
    Recorder* before = Make("Crate", &parent->transform());
    // Thrower sits between two recorders on the same object, and Other is on an object of its own,
    // so a failure that cut short the walk over components or objects would show as a gap in the
    // logs.
    before->gameObject().AddComponent<Thrower>(hook);
    before->gameObject().AddComponent<Recorder>(log, "After");
    Make("Other");
    Tick(2);
    // Awake and Start are tried once even when they fail, so they give one error. A failing Update
    // is called again in the next frame and gives two in two ticks.
    EXPECT_EQ(cap.ErrorCount(), hook == "Update" ? 2 : 1);
    ASSERT_FALSE(cap.lines().empty());
    EXPECT_EQ(cap.lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(cap.Contains("Thrower." + hook + " on 'Truck/Crate' failed: boom in " + hook))
        << cap.lines()[0].text;
    for (const char* label : {"Crate", "After", "Other"}) {
        EXPECT_EQ(Of(label),
                  (Lines{std::string(label) + ".Awake", "tick 1", std::string(label) + ".Start",
                         std::string(label) + ".Update", "tick 2", std::string(label) + ".Update"}))
            << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookFailureTest, ::testing::Values("Awake", "Start", "Update"));

TEST_F(LifecycleTest, InactiveObjectsAndTheirChildrenDoNotUpdate) {
    Recorder* top = Make("Top");
    Recorder* mid = Make("Mid", &top->transform());
    Recorder* leaf = Make("Leaf", &mid->transform());
    Tick();
    log.clear();

    top->gameObject().SetActive(false);
    EXPECT_FALSE(top->gameObject().activeInHierarchy());
    EXPECT_FALSE(leaf->gameObject().activeInHierarchy());
    // activeSelf is the object's own switch and stays on; activeInHierarchy also needs the objects
    // above it to be on.
    EXPECT_TRUE(leaf->gameObject().activeSelf());
    EXPECT_FALSE(leaf->isActiveAndEnabled());
    Tick();
    EXPECT_EQ(log, (Lines{"tick 2"}));

    // A child switched off by itself stays off when its parent comes back.
    mid->gameObject().SetActive(false);
    top->gameObject().SetActive(true);
    EXPECT_TRUE(top->gameObject().activeInHierarchy());
    EXPECT_FALSE(mid->gameObject().activeInHierarchy());
    EXPECT_FALSE(leaf->gameObject().activeInHierarchy());
    Tick();
    EXPECT_EQ(log, (Lines{"tick 2", "tick 3", "Top.Update"}));

    // Leaf was never switched off itself, so turning Mid on brings both back.
    mid->gameObject().SetActive(true);
    EXPECT_TRUE(leaf->gameObject().activeInHierarchy());
    Tick();
    EXPECT_EQ(log, (Lines{"tick 2", "tick 3", "Top.Update", "tick 4", "Top.Update", "Mid.Update",
                          "Leaf.Update"}));
}

TEST_F(LifecycleTest, ComponentOnAnInactiveObjectAwakesWhenActivated) {
    GameObject* obj = engine.scene().CreateObject("Sleeper");
    obj->SetActive(false);
    obj->AddComponent<Recorder>(log, "S");
    Tick();
    EXPECT_EQ(log, (Lines{"tick 1"}));
    // The missed Awake runs inside SetActive, before the next frame: S.Awake stands ahead of "tick
    // 2". Start follows in that frame.
    obj->SetActive(true);
    Tick();
    EXPECT_EQ(log, (Lines{"tick 1", "S.Awake", "tick 2", "S.Start", "S.Update"}));
}

// Scene 0 has "Old" with a recorder that asks for scene 1 at tick 2; scene 1
// has "New".
class SceneLoadTest : public LifecycleTest {
  protected:
    // The builder attaches the recorder without waking it, and the load wakes it once. A test on
    // this fixture therefore begins with "Old.Awake" in the log.
    void SetUp() override {
        engine.SetSceneBuilder(
            [this](Engine&, Scene& scene, int index) {
                builtInto = &scene;
                GameObject* obj = scene.CreateObject(index == 0 ? "Old" : "New");
                obj->AttachUnawoken(std::make_unique<Recorder>(log, obj->name()));
            },
            2);
        engine.LoadSceneNow(0);
    }
    Scene* builtInto = nullptr;
};

TEST_F(SceneLoadTest, RequestedLoadTakesEffectAfterTheFrame) {
    auto* old = engine.scene().Find("Old")->GetComponent<Recorder>();
    Ref<Recorder> oldRef(old);
    // Created after "Old", so it updates later in the frame of the request.
    Recorder* later = Make("Later");
    // -1 is no scene index, so a callback that never ran cannot pass for scene 0.
    int sceneSeenByLater = -1;
    old->onUpdate = [&] {
        if (ticks == 2) SceneManager::LoadScene(1);
    };
    later->onUpdate = [&] { sceneSeenByLater = engine.scene().buildIndex(); };
    Tick(2);
    EXPECT_EQ(sceneSeenByLater, 0);
    EXPECT_EQ(engine.scene().buildIndex(), 1);
    EXPECT_EQ(&engine.scene(), builtInto);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(engine.scene().Find("Old"), nullptr);
    Tick();
    // The old scene is torn down completely before the new one wakes, both at the end of tick 2;
    // New starts and updates first in tick 3. Later goes too, as it was made in the scene being
    // replaced.
    EXPECT_EQ(log,
              (Lines{"Old.Awake", "Later.Awake", "tick 1", "Old.Start", "Later.Start", "Old.Update",
                     "Later.Update", "tick 2", "Old.Update", "Later.Update", "Old.OnDestroy",
                     "Later.OnDestroy", "New.Awake", "tick 3", "New.Start", "New.Update"}));
}

TEST_F(SceneLoadTest, DontDestroyOnLoadObjectsSurviveWithTheirChildren) {
    Recorder* keeper = Make("Keeper");
    Recorder* child = Make("KeeperChild", &keeper->transform());
    Ref<Recorder> keeperRef(keeper);
    Ref<Recorder> childRef(child);
    DontDestroyOnLoad(&child->gameObject());  // a child takes its whole root along
    engine.RequestSceneLoad(1);
    Tick();
    EXPECT_EQ(engine.scene().buildIndex(), 1);
    ASSERT_TRUE(keeperRef && childRef);
    EXPECT_EQ(childRef->transform().parent(), &keeperRef->transform());
    EXPECT_EQ(&keeperRef->gameObject().scene(), &engine.persistentScene());
    Tick();
    EXPECT_EQ(Of("Keeper"), (Lines{"Keeper.Awake", "tick 1", "Keeper.Start", "Keeper.Update",
                                   "tick 2", "Keeper.Update"}));
    EXPECT_EQ(Of("KeeperChild").back(), "KeeperChild.Update");
}

// Two scenes are set, so 0 and 1 are the valid indices. A bad one throws at the request, and the
// next frame leaves the current scene in place.
TEST_F(SceneLoadTest, LoadOfAnIndexOutsideTheBuildIsRefused) {
    EXPECT_THROW(engine.RequestSceneLoad(2), ArgumentOutOfRangeError);
    EXPECT_THROW(engine.RequestSceneLoad(-1), ArgumentOutOfRangeError);
    Tick();
    EXPECT_EQ(engine.scene().buildIndex(), 0);
}

TEST(EngineCurrentTest, IsTheNewestLiveEngineWhicheverGoesFirst) {
    auto make = [] {
        return std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                        std::make_unique<HeadlessPlatform>(1080, 1920));
    };
    // After the second engine goes, the third must still lead back to the first. After the first
    // goes, the fourth stays current, and once that is gone too there is no engine left to return.
    auto first = make();
    auto second = make();
    auto third = make();
    EXPECT_EQ(&Engine::Current(), third.get());
    second.reset();  // from the middle of the chain
    EXPECT_EQ(&Engine::Current(), third.get());
    third.reset();
    EXPECT_EQ(&Engine::Current(), first.get());
    auto fourth = make();
    first.reset();  // older than the running one
    EXPECT_EQ(&Engine::Current(), fourth.get());
    fourth.reset();
    EXPECT_EQ(Engine::CurrentOrNull(), nullptr);
}

}  // namespace
}  // namespace haul
