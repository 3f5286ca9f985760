// The motion helpers driven through a headless engine at a fixed delta time.
// "Tick n" is the n-th engine.RunFrame(); a helper launched before tick 1
// gets its Start and first Update on tick 1.
#include "motion/TovikLibrary.h"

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
#include "motion/MoveLerp.h"
#include "motion/RotateLerp.h"
#include "motion/TimerCountDown.h"
#include "motion/WaitAndRun.h"

namespace TovikLibraryClasses {
namespace {

using haul::Engine;
using haul::EngineOptions;
using haul::GameObject;
using haul::NullReferenceError;
using haul::Quat;
using haul::Ref;
using haul::Transform;
using haul::Vec3;

// The same limit serves for distances and for the dot product of rotations. For rotations it is
// looser than it looks: a dot product of 0.9999 is a half angle of about 0.81 degrees, so turns
// within about 1.6 degrees count as equal.
constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected) {
    if (glm::length(actual - expected) < kEps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << haul::FormatVector(actual) << " is not " << haul::FormatVector(expected);
}
::testing::AssertionResult Near(const Quat& actual, const Quat& expected) {
    // The absolute value is taken because a quaternion and its negative describe the same
    // rotation.
    if (std::abs(glm::dot(actual, expected)) > 1 - kEps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << haul::FormatVector(haul::EulerFromQuat(actual)) << " is not "
           << haul::FormatVector(haul::EulerFromQuat(expected));
}

// Common ground for the helper tests: a mover on a truck, a separate target and an action counter.
// Both transforms belong to the engine's scene, so each Init makes earlier copies of these
// pointers stale.
class MotionTest : public ::testing::Test {
  protected:
    // The mover sits on a turned, offset truck, so world and local differ.
    void Init(float dt) {
        // Releasing the old engine first keeps two engines from existing together, since the
        // assignment below would free it only after the new one was built.
        engine.reset();
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = dt},
                                          std::make_unique<haul::HeadlessPlatform>(1080, 1920));
        Transform& truck = engine->scene().CreateObject("Truck")->transform();
        truck.SetPosition({10, 0, 0});
        truck.SetEulerAngles({0, 90, 0});
        mover = &engine->scene().CreateObject("Crate", &truck)->transform();
        // The start is given in world space. Under the truck at x 10 with a turn of 90 degrees the
        // local values are quite different, so a helper that mixed up the spaces would miss the
        // expected points.
        mover->SetPosition(kStart);
        target = &engine->scene().CreateObject("Slot")->transform();
        target->SetPosition(kEnd);
        target->SetEulerAngles(kEndEuler);
    }
    // Tests that say nothing else run at a quarter of a second per tick, so a duration of 1 takes
    // four moving ticks. The timing tests call Init again with their own step.
    void SetUp() override { Init(0.25f); }

    std::function<void()> CountAction() {
        return [this] { ++actions; };
    }
    bool Exists(const char* name) const { return engine->scene().Find(name) != nullptr; }
    // Objects marked as destroyed can still be listed, so they are skipped; what remains is the
    // number of live helpers.
    int Count(const char* name) const {
        int n = 0;
        for (auto& o : engine->scene().objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }
    // Expected world position for a fraction of the way, without clamping. For 0.25 it is (2, 1,
    // 0) + (4, 2, -8) * 0.25 = (3, 1.5, -2).
    Vec3 Lerp(float t) const { return kStart + (kEnd - kStart) * t; }

    static constexpr Vec3 kStart{2, 1, 0};
    static constexpr Vec3 kEnd{6, 3, -8};
    static constexpr Vec3 kEndEuler{0, 90, 0};

    int actions = 0;
    std::unique_ptr<Engine> engine;
    Transform* mover = nullptr;
    Transform* target = nullptr;
};

struct MoveCase {
    const char* name;
    float dt;
    float duration;
    bool byPosition;               // the Vec3 overload rather than a target transform
    std::vector<float> fractions;  // of the way, after each tick before the action
    // GoogleTest finds this overload by argument lookup and prints the row's name in its output
    // instead of the raw bytes of the struct.
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MoveTimingTest : public MotionTest, public ::testing::WithParamInterface<MoveCase> {};

// Each tick advances by dt / duration, and the action waits for the tick after the last step. With
// 0.125 of 0.5 seconds that means 0.25 per tick, the target on tick 4 and the action on tick 5.
TEST_P(MoveTimingTest, MovesInStepsThenRunsTheActionAndRemovesItself) {
    const MoveCase& c = GetParam();
    Init(c.dt);
    if (c.byPosition)
        TovikLibrary::TovikMove(mover, kEnd, c.duration, CountAction());
    else
        TovikLibrary::TovikMove(mover, target, c.duration, CountAction());
    ASSERT_EQ(Count("TovikMove"), 1);
    // The ASSERT above guarantees that the lookup finds a helper here. The helper is a root
    // object, so it does not hang under the mover.
    EXPECT_EQ(engine->scene().Find("TovikMove")->transform().parent(), nullptr);

    int tick = 0;
    for (float fraction : c.fractions) {
        engine->RunFrame();
        ++tick;
        EXPECT_TRUE(Near(mover->position(), Lerp(fraction))) << "tick " << tick;
        EXPECT_EQ(actions, 0) << "tick " << tick;
        EXPECT_TRUE(Exists("TovikMove")) << "tick " << tick;
    }
    // Taken before the action's tick to show that this tick no longer moves anything. For a zero
    // or negative duration it is still the start: the action runs on tick 1 and the mover is not
    // taken to the target.
    const Vec3 finalPos = mover->position();
    engine->RunFrame();  // the action's tick
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(Exists("TovikMove"));
    EXPECT_TRUE(Near(mover->position(), finalPos));
    for (int i = 0; i < 3; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 1);
}

// The names in the rows become part of the test names, so they must be unique and use only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveTimingTest,
    ::testing::Values(MoveCase{"HalfSecondAtEighths", 0.125f, 0.5f, false, {0.25f, 0.5f, 0.75f, 1}},
                      MoveCase{"ToAPosition", 0.125f, 0.5f, true, {0.25f, 0.5f, 0.75f, 1}},
                      // The third tick would be 120 %: it stops at the target.
                      MoveCase{"HalfSecondAtFifths", 0.2f, 0.5f, false, {0.4f, 0.8f, 1}},
                      MoveCase{"ZeroDuration", 0.02f, 0, false, {}},
                      MoveCase{"NegativeDuration", 0.02f, -1, true, {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct CountDownCase {
    const char* name;
    float duration;
    int actionTick;
    friend void PrintTo(const CountDownCase& c, std::ostream* os) { *os << c.name; }
};

class CountDownTest : public MotionTest, public ::testing::WithParamInterface<CountDownCase> {};

// Each tick first asks whether the time left is below zero and otherwise subtracts dt. From 2
// seconds at 0.5 the time is 0 after tick 4, which is not below zero, then -0.5 after tick 5, so
// the action runs on tick 6. A start of 0 needs one subtraction first and acts on tick 2; a
// negative start acts on tick 1.
TEST_P(CountDownTest, RunsTheActionOnTheTickAfterTheTimeGoesBelowZero) {
    const CountDownCase& c = GetParam();
    Init(0.5f);
    TovikLibrary::TovikCountDown(c.duration, CountAction());
    for (int tick = 1; tick <= c.actionTick + 2; ++tick) {
        EXPECT_TRUE(Exists("TovikCountDown")) << "before tick " << tick;
        engine->RunFrame();
        EXPECT_EQ(actions, tick >= c.actionTick ? 1 : 0) << "tick " << tick;
        // The loop ends on the action's tick, because the check at its top expects a helper that
        // is gone from then on.
        if (tick == c.actionTick) break;
    }
    EXPECT_FALSE(Exists("TovikCountDown"));
    engine->RunFrame();
    EXPECT_EQ(actions, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, CountDownTest,
                         ::testing::Values(CountDownCase{"TwoSeconds", 2, 6},
                                           CountDownCase{"Zero", 0, 2},
                                           CountDownCase{"Negative", -0.5f, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// The call makes two helpers, one for the rotation and one for the move, but only one of them may
// carry the action, or the count would reach 2. Both reach the target on tick 4 and are gone after
// tick 5.
TEST_F(MotionTest, MoveAndRotateTogetherRunTheActionOnce) {
    // Both rotations are copied before the launch, since the mover's own rotation is overwritten
    // from the first tick on.
    const Quat startRot = mover->rotation();
    const Quat endRot = target->rotation();
    TovikLibrary::TovikMoveAndRotate(mover, target, 1, CountAction());
    EXPECT_EQ(Count("TovikRotate"), 1);
    EXPECT_EQ(Count("TovikMove"), 1);
    for (int tick = 1; tick <= 4; ++tick) {
        engine->RunFrame();
        const float fraction = 0.25f * static_cast<float>(tick);
        EXPECT_TRUE(Near(mover->position(), Lerp(fraction))) << "tick " << tick;
        // The expected rotation is blended from the launch rotation by the total fraction.
        // Blending from the current rotation on each tick would give a different path.
        EXPECT_TRUE(Near(mover->rotation(), haul::Nlerp(startRot, endRot, fraction)))
            << "tick " << tick;
        EXPECT_EQ(actions, 0);
    }
    EXPECT_TRUE(Near(mover->rotation(), endRot));
    engine->RunFrame();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(Exists("TovikRotate"));
    EXPECT_FALSE(Exists("TovikMove"));
    engine->RunFrame();
    EXPECT_EQ(actions, 1);
}

// The target's position and rotation are read once, at launch. Moving the target after the first
// tick must not bend the path, so the mover ends at the pose saved before the launch.
TEST_F(MotionTest, TargetMovedAfterLaunchStillGoesToTheLaunchPose) {
    const Quat endRot = target->rotation();
    TovikLibrary::TovikMoveAndRotate(mover, target, 1, CountAction());
    engine->RunFrame();
    target->SetPosition({-50, 0, 0});
    target->SetEulerAngles({0, 200, 30});
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(Near(mover->position(), kEnd));
    EXPECT_TRUE(Near(mover->rotation(), endRot));
}

struct NoneCase {
    const char* name;
    // Selects which call the test makes. MoveNoMover is the odd one out: it passes a valid
    // position but no mover.
    enum { Move, MoveNoMover, Rotate, MoveAndRotate } launch;
    const char* helper;  // the half-made helper left behind
    friend void PrintTo(const NoneCase& c, std::ostream* os) { *os << c.name; }
};

class NoneTargetTest : public MotionTest, public ::testing::WithParamInterface<NoneCase> {};

// The helper object is created before the none reference throws, so it is left in the scene for
// the moment. It must vanish on the next frame without moving the mover, running the action or
// logging an error.
TEST_P(NoneTargetTest, CallerGetsNullReferenceAndTheHalfMadeHelperGoesQuietly) {
    const NoneCase& c = GetParam();
    haul::Log::Capture cap;
    const Vec3 startPos = mover->position();
    const Quat startRot = mover->rotation();
    Transform* none = nullptr;
    switch (c.launch) {
        case NoneCase::Move:
            EXPECT_THROW(TovikLibrary::TovikMove(mover, none, 1, CountAction()),
                         NullReferenceError);
            break;
        case NoneCase::MoveNoMover:
            EXPECT_THROW(TovikLibrary::TovikMove(none, kEnd, 1, CountAction()), NullReferenceError);
            break;
        case NoneCase::Rotate:
            EXPECT_THROW(TovikLibrary::TovikRotate(mover, none, 1, CountAction()),
                         NullReferenceError);
            break;
        case NoneCase::MoveAndRotate:
            EXPECT_THROW(TovikLibrary::TovikMoveAndRotate(mover, none, 1, CountAction()),
                         NullReferenceError);
            break;
    }
    EXPECT_EQ(Count(c.helper), 1);
    // MoveAndRotate starts with the rotation, so when that throws the move has not been created
    // and a single helper is left.
    EXPECT_EQ(Count("TovikMove") + Count("TovikRotate"), 1);  // a failed rotation makes no move
    engine->RunFrame();
    EXPECT_FALSE(Exists(c.helper));
    // Together with the frame above this is 2.25 seconds, well past the duration of 1, so an
    // action that was still pending would have run by now.
    for (int i = 0; i < 8; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(Near(mover->position(), startPos));
    EXPECT_TRUE(Near(mover->rotation(), startRot));
    EXPECT_EQ(cap.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoneTargetTest,
    ::testing::Values(NoneCase{"Move", NoneCase::Move, "TovikMove"},
                      NoneCase{"MoveNoMover", NoneCase::MoveNoMover, "TovikMove"},
                      NoneCase{"Rotate", NoneCase::Rotate, "TovikRotate"},
                      NoneCase{"MoveAndRotate", NoneCase::MoveAndRotate, "TovikRotate"}),
    [](const auto& row) { return std::string(row.param.name); });

// Helpers belong to the scene that was current at their launch and go with it, without running
// their actions. The mover is kept across the load, so its position can show that the move stopped
// halfway.
TEST_F(MotionTest, SceneLoadWhileAHelperRunsDropsIt) {
    engine->SetSceneBuilder([](Engine&, haul::Scene&, int) {}, 1);
    // The climb starts at the crate and ends at the object without a parent, so the whole truck is
    // kept and the mover with it.
    GameObject* truck = &mover->gameObject();
    while (truck->transform().parent()) truck = &truck->transform().parent()->gameObject();
    haul::DontDestroyOnLoad(truck);
    TovikLibrary::TovikMove(mover, target, 1, CountAction());
    TovikLibrary::TovikCountDown(0.5f, CountAction());
    engine->RunFrame();
    haul::SceneManager::LoadScene(0);
    engine->RunFrame();  // the helpers still run in the frame of the request
    EXPECT_TRUE(Near(mover->position(), Lerp(0.5f)));
    // These frames cover 2 seconds. Without the load the countdown would have acted on tick 4 and
    // the move on tick 5, so a count of 0 shows that both were dropped.
    for (int i = 0; i < 8; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(Exists("TovikMove"));
    EXPECT_TRUE(Near(mover->position(), Lerp(0.5f)));
}

// The clock runs on without the mover. Ticks 1 and 2 still move it, ticks 3 and 4 each log an
// error, and the action runs on tick 5 as planned. That last tick does not touch the mover, so it
// adds no error.
TEST_F(MotionTest, MoverDestroyedMidMoveLogsErrorsAndStillFinishesOnTime) {
    haul::Log::Capture cap;
    // This reference notices the destruction and turns false, whereas the raw mover pointer would
    // just be stale.
    Ref<Transform> moverRef(mover);
    TovikLibrary::TovikMove(mover, target, 1, CountAction());
    engine->RunFrame();
    haul::Destroy(&mover->gameObject());
    engine->RunFrame();  // still there for this frame's Updates
    EXPECT_FALSE(moverRef);
    EXPECT_EQ(cap.ErrorCount(), 0);
    engine->RunFrame();
    engine->RunFrame();
    EXPECT_EQ(cap.ErrorCount(), 2);
    EXPECT_EQ(cap.Count("MoveLerp.Update on 'TovikMove' failed: reference to Transform"), 2);
    EXPECT_EQ(actions, 0);
    engine->RunFrame();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(Exists("TovikMove"));
    engine->RunFrame();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(cap.ErrorCount(), 2);
}

struct ThrowCase {
    const char* name;
    const char* helper;
    const char* component;
    friend void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }
};

class ThrowingActionTest : public MotionTest, public ::testing::WithParamInterface<ThrowCase> {};

// An exception from the action is caught by the engine and logged once under the component's name.
// The helper must be gone even though the action never returned, or it would throw again on each
// further tick.
TEST_P(ThrowingActionTest, IsLoggedOnceAndTheHelperIsGone) {
    const ThrowCase& c = GetParam();
    haul::Log::Capture cap;
    auto action = [this] {
        // Counting before the throw makes this the number of attempts, so a repeated call would be
        // noticed.
        ++actions;
        throw std::runtime_error("truck full");
    };
    // As a std::string the name is compared by its content; comparing the char pointers would test
    // addresses.
    const std::string helper = c.helper;
    if (helper == "TovikMove") TovikLibrary::TovikMove(mover, target, 0.25f, action);
    if (helper == "TovikRotate") TovikLibrary::TovikRotate(mover, target, 0.25f, action);
    if (helper == "TovikCountDown") TovikLibrary::TovikCountDown(0.1f, action);
    // All three act on tick 2: the move and the rotation finish in one tick of 0.25, and the
    // countdown goes from 0.1 to -0.15. The other four ticks would reveal a second run.
    for (int i = 0; i < 6; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(Exists(c.helper));
    EXPECT_EQ(cap.ErrorCount(), 1);
    EXPECT_TRUE(
        cap.Contains(std::string(c.component) + ".Update on '" + helper + "' failed: truck full"));
}

INSTANTIATE_TEST_SUITE_P(Table, ThrowingActionTest,
                         ::testing::Values(ThrowCase{"Move", "TovikMove", "MoveLerp"},
                                           ThrowCase{"Rotate", "TovikRotate", "RotateLerp"},
                                           ThrowCase{"CountDown", "TovikCountDown",
                                                     "TimerCountDown"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Added to an object directly, the component takes part in frames without removing its object,
// unlike the helpers above, which go once they are done.
TEST_F(MotionTest, WaitAndRunIsAnInertComponent) {
    auto* w = engine->scene().CreateObject("Waiter")->AddComponent<WaitAndRun>();
    EXPECT_STREQ(w->TypeName(), "WaitAndRun");
    for (int i = 0; i < 3; ++i) engine->RunFrame();
    EXPECT_TRUE(Exists("Waiter"));
}

}  // namespace
}  // namespace TovikLibraryClasses
