// The gear lever and the swipe steering on the rig's driving UI.
#include <gtest/gtest.h>

#include "RigTestSupport.h"
#include "engine/core/Runtime.h"

namespace haul::drivetest {
namespace {

// Feeds touches and direct ChangeGear calls to the lever and the swipe, one 0.02 s frame at a
// time, and checks what reaches the drive manager: the speed factor and the steering value.
// Touches are queued for the current frame and take effect in the RunFrame that follows. Finger
// travel changes SumValue, the lever lets that value return towards zero once no finger is down,
// and the steering and the wheel's angle follow it. The fixture gives the controls their first
// frame in SetUp, so tests about start-up build their own Rig instead.
const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

// The controls running, the truck held still (kinematic), the drive idle.
class Controls : public ::testing::Test {
  protected:
    // The frame run here is the controls' first, so the factor already stands at 0.1 when a test
    // body begins.
    void SetUp() override {
        rig.canvas().SetActive(true);
        rig.Frames(1);
    }
    // Queues the press for the frame about to run and then runs it, so the controls have seen it
    // on return.
    void Down(float x) {
        rig.platform->QueueDown(rig.frame(), {x, 900});
        rig.Frames(1);
    }
    void MoveTo(float x) {
        rig.platform->QueueMove(rig.frame(), {x, 900});
        rig.Frames(1);
    }
    void Up() {
        rig.platform->QueueUp(rig.frame());
        rig.Frames(1);
    }
    Color label(int i) const { return rig.lever().gearNames.at(static_cast<size_t>(i))->color; }
    // Euler angles come back as 0 to 360, so they are folded to a signed angle: 330 reads as -30.
    float wheel() const {
        float z = rig.lever().Direksion->localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
    Rig rig;
};

TEST_F(Controls, StartsForwardWithItsLabelRedAndRampsTheFactorEveryFrame) {
    EXPECT_EQ(rig.lever().position(), 1);
    EXPECT_EQ(label(1), kRed);
    EXPECT_EQ(label(0), (Color{0, 1, 0, 1})) << "keeps its scene colour until a change";
    rig.Frames(4);
    // One frame in SetUp and four here, at 5 per second × 0.02 s = 0.1 each, make 0.5.
    EXPECT_NEAR(rig.drive().forceMultiply, 0.5f, 1e-4f);
}

TEST_F(Controls, ALeverPressMovesTheKnobIgnoresPressesOnTheWayAndSwitchesOnArrival) {
    Transform& knob = *rig.lever().realGear;
    const Vec3 reverseSlot = rig.lever().GearPos[0]->position();
    const Vec3 forwardSlot = rig.lever().GearPos[1]->position();
    rig.lever().ChangeGear();
    EXPECT_EQ(label(0), kWhite);
    EXPECT_EQ(label(1), kWhite);
    EXPECT_TRUE(rig.lever().changing());
    // About 0.1 here, so 25 more steps end near 2.6, below the forward limit of 3.5 that would cut
    // the ramp short.
    const float before = rig.drive().forceMultiply;
    rig.Frames(10);
    rig.lever().ChangeGear();  // ignored: still moving
    rig.Frames(15);
    // The factor kept ramping the old way (up) through the move.
    EXPECT_NEAR(rig.drive().forceMultiply, before + 25 * 0.1f, 1e-3f);
    EXPECT_EQ(label(0), kWhite);
    // The arrival may fall on either of the next two frames; the cap of 10 ends the loop if the
    // knob never arrives.
    int frames = 0;
    while (rig.lever().changing() && frames < 10) {
        rig.Frames(1);
        ++frames;
    }
    EXPECT_LE(frames, 2);
    EXPECT_EQ(rig.lever().position(), 0);
    EXPECT_EQ(label(0), kRed);
    EXPECT_EQ(label(1), kWhite);
    EXPECT_NEAR(glm::distance(knob.position(), reverseSlot), 0, 1e-3f);
    // In reverse the factor falls.
    const float f = rig.drive().forceMultiply;
    rig.Frames(3);
    EXPECT_NEAR(rig.drive().forceMultiply, f - 0.3f, 1e-3f);
    // A press after arrival sends the knob back.
    rig.lever().ChangeGear();
    // The 25 frames of the move plus the two allowed for the arrival above.
    rig.Frames(27);
    EXPECT_EQ(rig.lever().position(), 1);
    EXPECT_EQ(label(1), kRed);
    EXPECT_NEAR(glm::distance(knob.position(), forwardSlot), 0, 1e-3f);
    EXPECT_EQ(rig.Find("TovikMove"), nullptr);
}

struct ReturnCase {
    float start;
    float afterOne, afterTwo;
};

class ReturnToCentre : public Controls, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnToCentre, StepsTenPerSecondTowardsZeroAndRestsInsideTheBand) {
    rig.swipe().SumValue = GetParam().start;
    rig.Frames(1);
    EXPECT_NEAR(rig.swipe().SumValue, GetParam().afterOne, 1e-5f);
    rig.Frames(1);
    EXPECT_NEAR(rig.swipe().SumValue, GetParam().afterTwo, 1e-5f);
}

// The 0.1 case sits on the edge of the band and counts as inside.
INSTANTIATE_TEST_SUITE_P(Drive, ReturnToCentre,
                         ::testing::Values(ReturnCase{0.15f, -0.05f, -0.05f},
                                           ReturnCase{-0.15f, 0.05f, 0.05f},
                                           ReturnCase{0.1f, 0.1f, 0.1f}, ReturnCase{5, 4.8f, 4.6f},
                                           ReturnCase{-0.25f, -0.05f, -0.05f}));

TEST_F(Controls, AHeldFingerStopsTheReturnAndTheWheelShowsMinusSixDegreesPerUnit) {
    Down(540);
    MoveTo(540 + 54);  // +5 units at 100 per screen width
    EXPECT_NEAR(rig.swipe().SumValue, 5, 1e-4f);
    rig.Frames(5);
    EXPECT_NEAR(rig.swipe().SumValue, 5, 1e-4f);
    EXPECT_NEAR(wheel(), -30, 0.2f) << "the wheel lags the value by a frame at most";
    EXPECT_NEAR(rig.drive().steering(), 5, 1e-4f);
    Up();
    rig.Frames(1);
    EXPECT_LT(rig.swipe().SumValue, 5);
}

// The anchor follows the finger even while the limit holds the value. Otherwise the finger would
// first have to undo its travel past the limit before the steering came back.
TEST_F(Controls, ADragPastTheLimitHoldsItAndTurningBackLowersAtOnce) {
    Down(540);
    MoveTo(648);  // +10: at the limit, not past it
    EXPECT_NEAR(rig.swipe().SumValue, 10, 1e-4f);
    MoveTo(756);  // +20 would be past it
    EXPECT_NEAR(rig.swipe().SumValue, 10, 1e-4f);
    MoveTo(800);  // re-anchored at 756 on this frame, then +4.07 is past it again
    EXPECT_NEAR(rig.swipe().SumValue, 10, 1e-4f);
    MoveTo(800);  // anchored at 800
    MoveTo(746);  // back 54 px: 5 units below the limit at once
    EXPECT_NEAR(rig.swipe().SumValue, 5, 1e-3f);
    MoveTo(330);  // far left: held at -10
    EXPECT_NEAR(rig.swipe().SumValue, -10, 1e-4f);
}

TEST_F(Controls, AClampOfZeroHoldsTheValueAtZero) {
    rig.swipe().X_clamp = 0;
    Down(540);
    MoveTo(900);
    EXPECT_EQ(rig.swipe().SumValue, 0);
    MoveTo(100);
    EXPECT_EQ(rig.swipe().SumValue, 0);
    // Zero lies inside the rest band, so the release starts no return.
    Up();
    EXPECT_EQ(rig.swipe().SumValue, 0);
}

TEST_F(Controls, ReleasingCarriesTheReturnIntoTheNextDrag) {
    Down(540);
    MoveTo(540 + 54);
    Up();
    rig.Frames(10);
    const float rested = rig.swipe().SumValue;
    // The tolerance is one return step of 0.2 and a little slack, so the stored value may be one
    // step behind.
    EXPECT_NEAR(rig.swipe().lastSumValue(), rested, 0.21f);
    ASSERT_GT(rested, 1.0f) << "still on its way back to the centre";
    Down(200);
    MoveTo(200 + 54);  // +5 from where it rested, short of the clamp
    ASSERT_LT(rested + 5, rig.swipe().X_clamp);
    EXPECT_NEAR(rig.swipe().SumValue, rested + 5, 0.21f);
}

TEST_F(Controls, CloseSwipeSetsTheValueAndSwitchesSwipingOffForGood) {
    rig.swipe().CloseSwipe(3);
    EXPECT_TRUE(rig.swipe().swipeDisabled());
    Down(540);
    MoveTo(900);
    EXPECT_NEAR(rig.swipe().SumValue, 3, 1e-5f) << "held: no swipe and no return";
    Up();
    EXPECT_NEAR(rig.swipe().SumValue, 2.8f, 1e-4f) << "the lever's return still runs";
}

struct FirstFrameCase {
    float clamp;
    float expected;
};

class FingerDownAtStart : public ::testing::TestWithParam<FirstFrameCase> {};

// No anchor has been taken on the first frame, so a finger already down is
// measured from the left edge of the screen.
TEST_P(FingerDownAtStart, IsMeasuredFromTheLeftEdge) {
    // Built without the Controls fixture, whose SetUp would run the controls once before the
    // finger is down.
    Rig rig;
    rig.platform->QueueDown(rig.frame(), {270, 900});
    rig.Frames(1);
    // Set before the canvas is switched on, so that the clamp already applies to the controls'
    // first frame.
    rig.swipe().X_clamp = GetParam().clamp;
    rig.canvas().SetActive(true);
    rig.Frames(1);
    // 270 of 1080 pixels is a quarter of the width, 25 units; a clamp of 10 cuts that to 10.
    EXPECT_NEAR(rig.swipe().SumValue, GetParam().expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Drive, FingerDownAtStart,
                         ::testing::Values(FirstFrameCase{100, 25}, FirstFrameCase{10, 10}));

TEST(Swipe, TheScreenWidthIsReadOnceAtTheStart) {
    Rig rig;
    rig.canvas().SetActive(true);
    rig.Frames(1);
    EXPECT_EQ(rig.swipe().screenWidth(), 1080);
    rig.platform->width = 540;  // the phone turned
    rig.platform->QueueDown(rig.frame(), {100, 900});
    rig.Frames(1);
    rig.platform->QueueMove(rig.frame(), {154, 900});
    rig.Frames(1);
    EXPECT_EQ(rig.swipe().screenWidth(), 1080);
    // 54 pixels are 5 units of the old width of 1080; measured against 540 they would be 10.
    EXPECT_NEAR(rig.swipe().SumValue, 5, 1e-4f);
}

}  // namespace
}  // namespace haul::drivetest
