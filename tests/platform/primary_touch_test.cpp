/*
 * Sends presses, moves, releases and hovers from several pointers into a PrimaryTouch and checks
 * the single TouchState that comes out. The first pointer to go down owns the touch until it goes
 * up, and the others are ignored meanwhile. The TouchState is held by the caller and passed to
 * each call. BeginFrame starts a frame by clearing the flags that last one frame, so a frame's
 * events must come after it.
 */
#include <gtest/gtest.h>

#include "engine/platform/sdl/PrimaryTouch.h"

namespace haul {
namespace {

const PointerId kFinger1{PointerId::Source::Finger, 11};
const PointerId kFinger2{PointerId::Source::Finger, 12};
const PointerId kMouse{PointerId::Source::Mouse, 0};

class PrimaryTouchTest : public ::testing::Test {
  protected:
    void NextFrame() { primary.BeginFrame(touch); }
    PrimaryTouch primary;
    TouchState touch;
};

TEST_F(PrimaryTouchTest, PressHoldMoveRelease) {
    NextFrame();
    primary.Down(kFinger1, {10, 20}, touch);
    EXPECT_TRUE(touch.held);
    EXPECT_TRUE(touch.pressedThisFrame);
    EXPECT_EQ(touch.position, Vec2(10, 20));
    NextFrame();
    EXPECT_TRUE(touch.held);
    EXPECT_FALSE(touch.pressedThisFrame);
    primary.Move(kFinger1, {30, 40}, touch);
    EXPECT_EQ(touch.position, Vec2(30, 40));
    NextFrame();
    primary.Up(kFinger1, {35, 45}, touch);
    EXPECT_FALSE(touch.held);
    EXPECT_TRUE(touch.releasedThisFrame);
    EXPECT_EQ(touch.position, Vec2(35, 45));
    NextFrame();
    EXPECT_FALSE(touch.releasedThisFrame);
}

TEST_F(PrimaryTouchTest, SecondPointerIsIgnoredWhileTheFirstIsDown) {
    NextFrame();
    primary.Down(kFinger1, {10, 10}, touch);
    NextFrame();
    primary.Down(kFinger2, {200, 200}, touch);
    primary.Move(kFinger2, {210, 210}, touch);
    primary.Down(kMouse, {300, 300}, touch);
    // The second NextFrame cleared the first finger's press, so a true flag here could only come
    // from finger 2 or the mouse.
    EXPECT_FALSE(touch.pressedThisFrame);
    EXPECT_EQ(touch.position, Vec2(10, 10));
    primary.Up(kFinger2, {210, 210}, touch);
    EXPECT_TRUE(touch.held);
    EXPECT_FALSE(touch.releasedThisFrame);
    primary.Up(kFinger1, {12, 12}, touch);
    EXPECT_FALSE(touch.held);
    EXPECT_TRUE(touch.releasedThisFrame);
}

TEST_F(PrimaryTouchTest, ATapInsideOneFrameIsHeldForThatFrameAndReleasedOnTheNext) {
    NextFrame();
    primary.Down(kMouse, {50, 60}, touch);
    primary.Up(kMouse, {50, 60}, touch);
    // The release that comes in the same frame as the press is kept back, so code that looks once
    // per frame still sees the touch held. The next BeginFrame then delivers it.
    EXPECT_TRUE(touch.held);
    EXPECT_TRUE(touch.pressedThisFrame);
    EXPECT_FALSE(touch.releasedThisFrame);
    NextFrame();
    EXPECT_FALSE(touch.held);
    EXPECT_TRUE(touch.releasedThisFrame);
    EXPECT_FALSE(touch.pressedThisFrame);
    // A new press can follow at once.
    primary.Down(kFinger1, {1, 2}, touch);
    EXPECT_TRUE(touch.pressedThisFrame);
}

TEST_F(PrimaryTouchTest, HoverMovesThePositionOnlyWhileNothingIsDown) {
    NextFrame();
    primary.Hover({5, 5}, touch);
    EXPECT_EQ(touch.position, Vec2(5, 5));
    EXPECT_FALSE(touch.held);
    primary.Down(kFinger1, {10, 10}, touch);
    primary.Hover({99, 99}, touch);
    EXPECT_EQ(touch.position, Vec2(10, 10));
}

}  // namespace
}  // namespace haul
