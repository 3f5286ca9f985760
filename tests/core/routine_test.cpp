// Frame routines: when they run, when they resume, and that they end with
// their component.
#include <gtest/gtest.h>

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

using Ticks = std::vector<int>;

// Starts routines from its Update when asked to, and marks its Update in the
// same list the routines write to (as -tick) so the order shows.
class Host : public Component {
    HAUL_COMPONENT(Host)
  public:
    // Both arguments are kept by reference, so a mark shows the fixture's counter as it stands
    // when Update runs, and the counter and list must outlive this component.
    Host(const int& tick, Ticks& marks) : tick_(tick), marks_(marks) {}
    void Update() override {
        // The mark is written before the hook runs, so a routine started from onUpdate puts its
        // first entry after this frame's -tick.
        if (markUpdates) marks_.push_back(-tick_);
        if (onUpdate) onUpdate();
    }
    bool markUpdates = false;
    std::function<void()> onUpdate;

  private:
    const int& tick_;
    Ticks& marks_;
};

// What WaitOnce should await. If nextFrame is set, seconds is ignored; a default Wait is a wait of
// zero seconds.
struct Wait {
    bool nextFrame = false;
    float seconds = 0;
};

// Leaves the pair {start tick, resume tick} in the list. The coroutine frame holds tick and at as
// references, so they must outlive the routine, while wait is copied into the frame and may come
// from a temporary.
Routine WaitOnce(const int& tick, Ticks& at, Wait wait) {
    at.push_back(tick);
    if (wait.nextFrame)
        co_await NextFrame{};
    else
        co_await WaitForSeconds{wait.seconds};
    at.push_back(tick);
}

// Holds heap memory in its frame, so a frame that is never freed shows up
// under the leak checker.
Routine EveryFrame(const int& tick, Ticks& at) {
    auto resumes = std::make_unique<int>(0);
    // The loop has no exit: the routine ends only when something destroys its suspended frame,
    // which also frees resumes.
    for (;;) {
        ++*resumes;
        at.push_back(tick);
        // Even a zero wait has to suspend here. If it were passed straight through, the loop would
        // spin for good inside StartRoutine.
        co_await WaitForSeconds{0};
    }
}

class RoutineTest : public ::testing::Test {
  protected:
    // Builds a fresh engine and Host for the given step. The old engine is destroyed before the
    // new one is constructed, so two never exist together, and host is replaced because the old
    // pointer died with its scene. Neither tick nor the list is cleared, so call it before the
    // first Tick.
    void Init(float dt) {
        engine.reset();
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = dt},
                                          std::make_unique<HeadlessPlatform>(1080, 1920));
        host = engine->scene().CreateObject("Host")->AddComponent<Host>(tick, at);
    }
    void SetUp() override { Init(0.02f); }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Counted up before the frame runs, so that code inside the frame reads its own
            // number.
            ++tick;
            engine->RunFrame();
        }
    }

    int tick = 0;  // the frame being run, 1-based; 0 before the first
    Ticks at;
    // Declared after tick and at so that it is destroyed before them: the Host and the routine
    // frames inside it refer to both.
    std::unique_ptr<Engine> engine;
    Host* host = nullptr;
};

TEST_F(RoutineTest, StartingRunsToTheFirstAwaitAtOnceAndResumesAfterUpdate) {
    host->markUpdates = true;
    host->StartRoutine(WaitOnce(tick, at, {.nextFrame = true}));
    // No frame has run yet, so the 0 was written inside StartRoutine itself.
    EXPECT_EQ(at, (Ticks{0}));
    Tick(2);
    // Update of tick 1 (-1), then the routine's resume in the same tick.
    EXPECT_EQ(at, (Ticks{0, -1, 1, -2}));
}

// resumeTick is the first tick n, from 1 up, with n * dt >= seconds. At dt 0.02 a wait of 0.03 is
// still short at tick 1 (0.02) and over at tick 2 (0.04), so it is 2.
struct SecondsCase {
    float dt;
    float seconds;
    int resumeTick;
    friend void PrintTo(const SecondsCase& c, std::ostream* os) {
        *os << "dt " << c.dt << ", wait " << c.seconds;
    }
};

class WaitForSecondsTest : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(WaitForSecondsTest, ResumesOnTheFirstFrameAtOrAfterTheWait) {
    const SecondsCase& c = GetParam();
    // Replaces the engine that SetUp made with one using this row's step; tick is still 0 here.
    Init(c.dt);
    host->StartRoutine(WaitOnce(tick, at, {.seconds = c.seconds}));
    // Two frames more than needed, so that a late resume shows its wrong tick and a second one an
    // extra entry.
    Tick(c.resumeTick + 2);
    EXPECT_EQ(at, (Ticks{0, c.resumeTick})) << "dt " << c.dt << " wait " << c.seconds;
}

// The exact multiples are the delicate rows: a float sum of 0.02 steps can land just under 0.1,
// 0.5 or 1.0, and the resume must still not slip to tick 6, 26 or 51.
INSTANTIATE_TEST_SUITE_P(
    Table, WaitForSecondsTest,
    ::testing::Values(SecondsCase{0.02f, 0.0f, 1}, SecondsCase{0.02f, 0.02f, 1},
                      SecondsCase{0.02f, 0.03f, 2}, SecondsCase{0.02f, 0.1f, 5},
                      SecondsCase{0.02f, 0.5f, 25}, SecondsCase{0.02f, 1.0f, 50},
                      SecondsCase{0.5f, 0.0f, 1}, SecondsCase{0.5f, 0.1f, 1},
                      SecondsCase{0.5f, 0.5f, 1}, SecondsCase{0.5f, 0.6f, 2},
                      SecondsCase{0.5f, 1.0f, 2}, SecondsCase{0.5f, 2.4f, 5}));

// resumeTick counts from the start of the test, not from the starting frame. A wait of 0.05 begun
// at time 0.06 is due at 0.11: tick 5 is at 0.10, tick 6 at 0.12, so it is 6.
struct FromUpdateCase {
    Wait wait;
    int resumeTick;
    friend void PrintTo(const FromUpdateCase& c, std::ostream* os) {
        if (c.wait.nextFrame)
            *os << "NextFrame";
        else
            *os << "WaitForSeconds " << c.wait.seconds;
    }
};

class StartedInUpdateTest : public RoutineTest,
                            public ::testing::WithParamInterface<FromUpdateCase> {};

// Started in the Update of tick 3 (time 0.06 at dt 0.02): never resumed in
// the frame that started it, even with nothing left to wait for.
TEST_P(StartedInUpdateTest, WaitsCountFromTheStartingFrame) {
    const FromUpdateCase& c = GetParam();
    host->onUpdate = [&] {
        // Update runs every frame; the test on tick makes it start one routine only.
        if (tick == 3) host->StartRoutine(WaitOnce(tick, at, c.wait));
    };
    Tick(c.resumeTick + 2);
    EXPECT_EQ(at, (Ticks{3, c.resumeTick}));
}

INSTANTIATE_TEST_SUITE_P(Table, StartedInUpdateTest,
                         ::testing::Values(FromUpdateCase{{.nextFrame = true}, 4},
                                           FromUpdateCase{{.seconds = 0}, 4},
                                           FromUpdateCase{{.seconds = 0.01f}, 4},
                                           FromUpdateCase{{.seconds = 0.02f}, 4},
                                           FromUpdateCase{{.seconds = 0.05f}, 6}));

// Writes nothing until its own resume, then starts a WaitOnce from inside it, so the new routine
// is added while the frame's routines are being resumed.
Routine StartsAnother(const int& tick, Ticks& outer, Ticks& inner, Host& host) {
    co_await NextFrame{};
    outer.push_back(tick);
    host.StartRoutine(WaitOnce(tick, inner, {.seconds = 0}));
}

TEST_F(RoutineTest, RoutineStartedFromAResumedRoutineWaitsForALaterFrame) {
    Ticks inner;
    host->StartRoutine(StartsAnother(tick, at, inner, *host));
    Tick(3);
    EXPECT_EQ(at, (Ticks{1}));
    // The inner routine writes 1 at once, inside the outer one's resume. Its zero wait is already
    // over by then, yet it must not be picked up again in tick 1.
    EXPECT_EQ(inner, (Ticks{1, 2}));
}

TEST_F(RoutineTest, ResumesAtMostOncePerFrame) {
    host->StartRoutine(EveryFrame(tick, at));
    Tick(4);
    // Five entries for four frames, since the 0 comes from the start.
    EXPECT_EQ(at, (Ticks{0, 1, 2, 3, 4}));
}

// sceneLoad is looked at first; componentOnly counts only when it is false.
struct DeathCase {
    const char* name;
    bool componentOnly;  // Destroy(component) rather than Destroy(object)
    bool sceneLoad;      // the scene goes instead
    friend void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }
};

class RoutineDeathTest : public RoutineTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(RoutineDeathTest, RoutineNeverResumesOnceItsComponentIsGone) {
    const DeathCase& c = GetParam();
    // Gives the SceneLoad row something to load. The builder adds no objects, so no new Host or
    // routine can write to the list.
    engine->SetSceneBuilder([](Engine&, Scene&, int) {}, 1);
    host->StartRoutine(EveryFrame(tick, at));
    host->onUpdate = [&] {
        if (tick != 2) return;
        if (c.sceneLoad)
            SceneManager::LoadScene(0);
        else if (c.componentOnly)
            Destroy(host);
        else
            Destroy(&host->gameObject());
    };
    // Leaves three frames after the destroying one, in which a surviving routine would add 3, 4
    // and 5. The host pointer is dangling by then and is not used again.
    Tick(5);
    // Tick 2 still resumes it: destroys come after the routines of the frame.
    EXPECT_EQ(at, (Ticks{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Ways, RoutineDeathTest,
                         ::testing::Values(DeathCase{"Object", false, false},
                                           DeathCase{"Component", true, false},
                                           DeathCase{"SceneLoad", false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Writes in tick 1 and throws in tick 2, so its list stays at {1}.
Routine FailsOnSecondResume(const int& tick, Ticks& at) {
    co_await NextFrame{};
    at.push_back(tick);
    co_await NextFrame{};
    throw std::runtime_error("lost the cargo");
}

TEST_F(RoutineTest, ExceptionInARoutineIsLoggedAndEndsOnlyThatRoutine) {
    Log::Capture cap;
    Ticks other;
    host->StartRoutine(FailsOnSecondResume(tick, at));
    // Shares the component with the failing routine and was started after it, so it shows that the
    // throw stops neither the rest of that frame's resumes nor later frames.
    host->StartRoutine(EveryFrame(tick, other));
    Tick(4);
    EXPECT_EQ(at, (Ticks{1}));
    EXPECT_EQ(other, (Ticks{0, 1, 2, 3, 4}));
    // One error over four frames: a failed routine is not resumed and reported again.
    EXPECT_EQ(cap.ErrorCount(), 1);
    EXPECT_TRUE(cap.Contains("Host.frame routine on 'Host' failed: lost the cargo"));
}

}  // namespace
}  // namespace haul
