// The SDL backend fed synthetic SDL events through an offscreen window: each
// touch is seen once whichever channel it comes through, and pauses are
// reported only when they change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "tests/support/OffscreenTestPlatform.h"
#include "tests/support/SdlTestEvents.h"

namespace haul {
namespace {

using namespace sdl_test;

// Finger events carry fractions of the window, and with this size those used below fall on whole
// pixels: 0.25 of 200 is 50 and 0.5 of 400 is 200.
constexpr int kW = 200, kH = 400;

// Owns one offscreen platform per test and the state its frames write into. Tests push SDL events
// first and then call Frame(), which takes them in.
class SdlPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        platform = TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
        // Where no offscreen window can be made the test is skipped with the reason. A skip in
        // SetUp also keeps the test body from running, so the bodies can use platform without
        // checking it.
        if (!platform) GTEST_SKIP() << whyNot;
        Frame();  // drain whatever the window's creation queued
    }
    void Frame() {
        // Pause changes and the quit flag start empty each frame, while touch and the frame number
        // carry over from the last one.
        events = PlatformEvents{};
        platform->BeginFrame(frame++, touch, events);
    }

    std::unique_ptr<Platform> platform;
    TouchState touch;
    PlatformEvents events;
    int frame = 0;
};

TEST_F(SdlPlatformTest, ScreenIsTheDrawableSizeAndGraphicsAreUp) {
    EXPECT_EQ(platform->ScreenWidth(), kW);
    EXPECT_EQ(platform->ScreenHeight(), kH);
    EXPECT_TRUE(platform->HasGraphics());
    EXPECT_GT(platform->Now(), 0.0);
}

TEST_F(SdlPlatformTest, FingerIsThePrimaryTouchInWindowPixelsAndItsMouseCopyIsIgnored) {
    PushFinger(FingerPhase::Down, 5, {0.25f, 0.5f});
    PushMouseButton(true, {50, 200}, /*fromTouch=*/true);
    Frame();
    EXPECT_TRUE(touch.pressedThisFrame);
    EXPECT_EQ(touch.position, Vec2(50, 200));
    PushFinger(FingerPhase::Move, 5, {0.5f, 0.75f});
    PushMouseMotion({100, 300}, true);
    Frame();
    EXPECT_TRUE(touch.held);
    EXPECT_FALSE(touch.pressedThisFrame);
    EXPECT_EQ(touch.position, Vec2(100, 300));
    // The mouse copy of the release is ignored: the finger still holds.
    PushMouseButton(false, {100, 300}, true);
    Frame();
    EXPECT_TRUE(touch.held);
    PushFinger(FingerPhase::Up, 5, {0.5f, 0.75f});
    Frame();
    EXPECT_FALSE(touch.held);
    EXPECT_TRUE(touch.releasedThisFrame);
}

TEST_F(SdlPlatformTest, LeftMouseIsThePrimaryTouchAndItsFingerCopyIsIgnored) {
    PushMouseButton(true, {20, 30});
    // The finger copy lies on the same spot as the click: 0.1 of 200 is 20 and 0.075 of 400 is 30.
    PushFinger(FingerPhase::Down, 0, {0.1f, 0.075f}, /*fromMouse=*/true);
    Frame();
    EXPECT_TRUE(touch.pressedThisFrame);
    EXPECT_EQ(touch.position, Vec2(20, 30));
    // The copy's release comes while the button is still down and must not end the touch.
    PushFinger(FingerPhase::Up, 0, {0.1f, 0.075f}, true);
    PushMouseMotion({40, 60});
    Frame();
    EXPECT_TRUE(touch.held);
    EXPECT_EQ(touch.position, Vec2(40, 60));
    PushMouseButton(false, {40, 60});
    Frame();
    EXPECT_TRUE(touch.releasedThisFrame);
    EXPECT_FALSE(touch.held);
}

// Each copy alone, as when its original is filtered by the system: nothing.
TEST_F(SdlPlatformTest, CopiesAloneNeverPress) {
    PushMouseButton(true, {10, 10}, /*fromTouch=*/true);
    Frame();
    EXPECT_FALSE(touch.pressedThisFrame);
    PushMouseMotion({30, 30}, true);
    PushMouseButton(false, {30, 30}, true);
    PushFinger(FingerPhase::Down, 0, {0.5f, 0.5f}, /*fromMouse=*/true);
    Frame();
    EXPECT_FALSE(touch.pressedThisFrame);
    EXPECT_FALSE(touch.held);
    // The position is still the initial one, so the copies did not move it as a hover either.
    EXPECT_EQ(touch.position, Vec2(0, 0));
}

TEST_F(SdlPlatformTest, PausesAreReportedOncePerChange) {
    // Losing focus already pauses, so minimising adds a second reason but no second report.
    // Likewise the resume below is reported once, when the last reason is gone.
    PushWindow(WindowChange::FocusLost);
    PushWindow(WindowChange::Minimised);
    Frame();
    EXPECT_EQ(events.pauseChanges, std::vector<bool>{true});
    PushWindow(WindowChange::Restored);
    PushWindow(WindowChange::FocusGained);
    Frame();
    EXPECT_EQ(events.pauseChanges, std::vector<bool>{false});
    PushApp(true);
    PushApp(false);
    Frame();
    // Two changes inside one frame are both kept, in order, and do not cancel out to nothing.
    EXPECT_EQ(events.pauseChanges, (std::vector<bool>{true, false}));
    Frame();
    EXPECT_TRUE(events.pauseChanges.empty());
}

TEST_F(SdlPlatformTest, AMotorIsLookedForOnTheFirstBuzzOnlyAndItsAbsenceSaidOnce) {
    Log::Capture log;
    platform->Vibrate({0.05f, 0.8f});
    platform->Vibrate({0.05f, 0.8f});
    Frame();
    // This machine has no vibration motor; a phone or a controller would be named.
    const int said = log.Count("vibration: ");
    EXPECT_EQ(said, 1) << "looked for once, not on every buzz";
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(SdlPlatformTest, QuitEventAsksToQuit) {
    // A frame with no quit event comes first, to show that the flag is not simply always set.
    Frame();
    EXPECT_FALSE(events.quit);
    PushQuit();
    Frame();
    EXPECT_TRUE(events.quit);
}

}  // namespace
}  // namespace haul
