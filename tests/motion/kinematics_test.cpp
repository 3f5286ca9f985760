// The gravity formulas and the jump helper. The jump runs in a headless
// engine at a fixed delta time; "tick n" is the n-th engine.RunFrame(), and a
// jump launched before tick 1 gets its first Update on tick 1.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "motion/JumpMe.h"
#include "motion/TovikLibrary.h"

namespace TovikLibraryClasses {
namespace {

using haul::Engine;
using haul::Transform;
using haul::Vec3;

TEST(GravityFormulas, FallingVerticallyHeightAndSpeed) {
    struct Case {
        float time, firstSpeed, height, speed;
    };
    const Case cases[] = {
        {0, 9.81f, 0, 9.81f},          {1, 9.81f, 4.905f, 0},  // the peak
        {2, 9.81f, 0, -9.81f},                                 // back at the start, exactly
        {3, 9.81f, -14.715f, -19.62f}, {0.5f, 0, -1.22625f, -4.905f}, {1, -2, -6.905f, -11.81f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t " + std::to_string(c.time) + ", speed " + std::to_string(c.firstSpeed));
        EXPECT_FLOAT_EQ(TovikLibrary::FallingVerticallyHeight(c.time, c.firstSpeed), c.height);
        EXPECT_FLOAT_EQ(TovikLibrary::FallingVerticallySpeed(c.time, c.firstSpeed, nullptr),
                        c.speed);
    }
    // The landing test of the jump relies on these two being exact.
    EXPECT_EQ(TovikLibrary::FallingVerticallyHeight(2, 9.81f), 0.0f);
    EXPECT_EQ(TovikLibrary::FallingVerticallyHeight(1, 9.81f), 4.905f);
    // Just past the full flight the height must already be negative, here about -0.00098, because
    // landing is recognised by a height below zero and not by one equal to it.
    EXPECT_LT(TovikLibrary::FallingVerticallyHeight(2.0001f, 9.81f), 0.0f);
}

// The parameter called xSpeed drives z, and x stays exactly 0. With 1 second, 2 along and 9.81 up,
// the offset is y = 9.81 - 4.905 = 4.905 and z = 2 * 1 = 2.
TEST(GravityFormulas, VerticalHorizontalPositionThrowsAlongZ) {
    struct Case {
        float time, xSpeed, ySpeed;
        Vec3 offset;
    };
    const Case cases[] = {
        {1, 2, 9.81f, {0, 4.905f, 2}},
        {2, 3, 9.81f, {0, 0, 6}},
        {0, 5, 5, {0, 0, 0}},
        {1, -4, 0, {0, -4.905f, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t " + std::to_string(c.time));
        Vec3 p = TovikLibrary::VerticalHorizontalPosition(c.time, c.xSpeed, c.ySpeed);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_FLOAT_EQ(p.y, c.offset.y);
        EXPECT_FLOAT_EQ(p.z, c.offset.z);
    }
}

// The result is the rise time, speed / 9.81, plus the time to fall from the apex to endY. For 0 ->
// -14.715 at 9.81 the apex is 4.905, so the rise takes 1 second and the fall of 19.62 takes sqrt(2
// * 19.62 / 9.81) = 2. An endY above the apex gives 0 and one error line.
TEST(GravityFormulas, TimerCalculatorAndItsErrorLine) {
    struct Case {
        float startY, endY, speed, result;
        bool tooSlow;
    };
    const Case cases[] = {
        {0, 0, 9.81f, 2, false},        // one second up, one down
        {4.905f, 0, 0, 1, false},       // a pure fall of 4.905
        {0, 5, 9.81f, 0, true},         // the apex is 4.905
        {4.905f, 9, 0, 0, true},        // the apex is the start
        {0, 0, -9.81f, 0, false},       // a negative speed: a rise time of -1
        {0, -14.715f, 9.81f, 3, false}  // down past the start: 1 up, 2 down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startY) + " -> " + std::to_string(c.endY) + " at " +
                     std::to_string(c.speed));
        // A new capture for each row keeps the error line of one row out of the counts of the
        // next.
        haul::Log::Capture log;
        // An absolute tolerance is needed because some expected results are 0, where a root and a
        // division may leave a tiny remainder that a relative comparison would reject.
        EXPECT_NEAR(TovikLibrary::TimerCalculator(c.startY, c.endY, c.speed), c.result, 1e-5f);
        if (c.tooSlow) {
            // This has to be an ASSERT, since the next two checks index the first line and would
            // read past an empty list.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, haul::LogLevel::Error);
            EXPECT_EQ(log.lines()[0].text, "Speed is very low increase it!");
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// The values fit sqrt(2 * distance / 9.81), so 19.62 gives sqrt(4) = 2. The second argument has no
// effect on the result, which is why each value of it must give the same answers.
TEST(GravityFormulas, TimeIterationIsTheTimeToFallFromRest) {
    for (float unused : {0.0f, 5.0f, -3.0f}) {
        EXPECT_FLOAT_EQ(TovikLibrary::TimeIteration(4.905f, unused), 1);
        EXPECT_FLOAT_EQ(TovikLibrary::TimeIteration(19.62f, unused), 2);
        EXPECT_EQ(TovikLibrary::TimeIteration(0, unused), 0);
        // A negative distance is not clamped or reported; the root of a negative number comes back
        // as NaN, which callers have to expect.
        EXPECT_TRUE(std::isnan(TovikLibrary::TimeIteration(-1, unused)));
    }
}

// Fixture for the jump. The log capture is declared before the engine, so it is destroyed after it
// and still listens while the engine shuts down. The jumper pointer belongs to the scene and goes
// stale with each new Init.
class JumpTest : public ::testing::Test {
  protected:
    // The jumper stands on an offset, turned platform, so local and world differ.
    void Init(float dt) {
        // The old engine must go first: make_unique alone would build the new one while the old
        // one was still alive, as the assignment frees the old one last.
        engine.reset();
        engine = std::make_unique<Engine>(haul::EngineOptions{.fixedDeltaTime = dt},
                                          std::make_unique<haul::HeadlessPlatform>(1080, 1920));
        Transform& platform = engine->scene().CreateObject("Platform")->transform();
        platform.SetPosition({0, 10, 0});
        platform.SetEulerAngles({0, 90, 0});
        // The platform stands at world y 10, so a local y of 2 is a world y of 12. A jump that
        // mixed up the two spaces would miss the expected heights by 10.
        jumper = &engine->scene().CreateObject("Jumper", &platform)->transform();
        jumper->SetLocalPosition({1, kStartY, 3});
    }
    // The returned function holds the fixture's this pointer and counts calls in actions, so it
    // may run only while the fixture is alive.
    std::function<void()> CountAction() {
        return [this] { ++actions; };
    }
    bool HelperExists() const { return engine->scene().Find("TovikJump") != nullptr; }

    static constexpr float kStartY = 2;
    haul::Log::Capture log;
    std::unique_ptr<Engine> engine;
    Transform* jumper = nullptr;
    int actions = 0;
};

// After tick n the height is that of time n * dt * simSpeed. At speed 9.81, simSpeed 1 and dt 0.5,
// the times 0.5, 1, 1.5 and 2 give 3.67875, 4.905, 3.67875 and 0. The exact 0 on tick 4 still
// counts as flying; tick 5 is the first below the start and lands.
TEST_F(JumpTest, FliesOnItsOwnClockAndLandsOnTheFirstTickBelowTheStart) {
    struct Case {
        const char* name;
        float firstSpeed, simSpeed, dt;
        std::vector<float> heights;  // above the start, after each flying tick
    };
    const Case cases[] = {
        {"sim 1 at halves", 9.81f, 1, 0.5f, {3.67875f, 4.905f, 3.67875f, 0}},
        {"sim 2 ends on tick 3", 9.81f, 2, 0.5f, {4.905f, 0}},
        {"no upward speed lands at once", 0, 1, 0.02f, {}},
        {"downward speed lands at once", -3, 0.5f, 0.02f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init(c.dt);
        // Init rebuilds the engine but leaves this counter alone, so each row has to clear it.
        actions = 0;
        TovikLibrary::JumpMe(jumper, c.firstSpeed, c.simSpeed, CountAction());
        ASSERT_TRUE(HelperExists());
        // The helper is a root object of its own and not a child of the jumper or its platform.
        EXPECT_EQ(engine->scene().Find("TovikJump")->transform().parent(), nullptr);
        int tick = 0;
        for (float h : c.heights) {
            // Something else moves the jumper in x and z meanwhile.
            Vec3 p = jumper->localPosition();
            jumper->SetLocalPosition({p.x + 1, p.y, p.z - 1});
            engine->RunFrame();
            ++tick;
            SCOPED_TRACE("tick " + std::to_string(tick));
            EXPECT_EQ(jumper->localPosition().y, kStartY + h);
            // The jump may write only y and must keep the current x and z, not those of the
            // launch. After tick 2 the outside moves have brought x to 3 and z to 1.
            EXPECT_EQ(jumper->localPosition().x, 1.0f + tick);
            EXPECT_EQ(jumper->localPosition().z, 3.0f - tick);
            EXPECT_EQ(actions, 0);
            EXPECT_TRUE(HelperExists());
        }
        engine->RunFrame();  // the landing tick
        // Landing puts the jumper exactly at its start height instead of at the computed one. In
        // the first row the time is then 2.5, whose height of about -6.13 would leave it far below
        // the platform.
        EXPECT_EQ(jumper->localPosition().y, kStartY);
        EXPECT_EQ(actions, 1);
        EXPECT_FALSE(HelperExists());
        // Further frames show that the action is not run again and that nothing moves the jumper
        // after the landing.
        for (int i = 0; i < 3; ++i) engine->RunFrame();
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(jumper->localPosition().y, kStartY);
    }
    EXPECT_EQ(log.ErrorCount(), 0);
}

// With simSpeed 0 the flight time stays 0, so the height stays 0. That is not below the start,
// hence the landing is never reached, while each tick still writes the start height back over a y
// changed from outside.
TEST_F(JumpTest, AStoppedClockHoldsTheObjectAtItsStartAndNeverEnds) {
    Init(0.5f);
    TovikLibrary::JumpMe(jumper, 9.81f, 0, CountAction());
    jumper->SetLocalPosition({1, kStartY + 5, 3});  // moved after launch: put back
    for (int tick = 1; tick <= 50; ++tick) {
        engine->RunFrame();
        ASSERT_EQ(jumper->localPosition().y, kStartY) << "tick " << tick;
    }
    EXPECT_TRUE(HelperExists());
    EXPECT_EQ(actions, 0);
}

// The launch creates its helper before the none transform makes it throw, so the helper is still
// in the scene afterwards. It removes itself on the next frame without running the action or
// logging an error.
TEST_F(JumpTest, ANoneTransformFailsTheLaunchAndTheHelperGoesQuietly) {
    Init(0.5f);
    EXPECT_THROW(TovikLibrary::JumpMe(nullptr, 9.81f, 1, CountAction()), haul::NullReferenceError);
    EXPECT_TRUE(HelperExists());
    engine->RunFrame();
    EXPECT_FALSE(HelperExists());
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(log.ErrorCount(), 0);
}

// Losing the jumper does not stop the clock. At dt 0.5 the flight still lasts four ticks and lands
// on tick 5; the ticks that try to move the destroyed jumper each log an error, and the action
// runs all the same.
TEST_F(JumpTest, AJumperDestroyedMidJumpStillFinishesOnTime) {
    Init(0.5f);
    TovikLibrary::JumpMe(jumper, 9.81f, 1, CountAction());
    engine->RunFrame();
    // Destruction takes effect at the end of the next frame, so tick 2 still moves a live object.
    // After that frame the jumper pointer is stale and must not be used.
    haul::Destroy(&jumper->gameObject());
    engine->RunFrame();  // tick 2: the jumper goes at the end of it
    int errorsBefore = log.ErrorCount();
    engine->RunFrame();  // 3: flying, nothing to move
    engine->RunFrame();  // 4
    EXPECT_EQ(log.ErrorCount(), errorsBefore + 2);
    EXPECT_EQ(actions, 0);
    engine->RunFrame();  // 5: lands, runs the action, goes
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(HelperExists());
    engine->RunFrame();
    // The third error comes from the landing tick, which also tries to place the jumper. The frame
    // after it adds none, as the helper is gone.
    EXPECT_EQ(log.ErrorCount(), errorsBefore + 3);
}

}  // namespace
}  // namespace TovikLibraryClasses
