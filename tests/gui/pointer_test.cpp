// The primary touch as the GUI's pointer: every press and release shows up
// as a change between two GUI frames, even when both happen in one frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/GuiPointer.h"

namespace haul {
namespace {

// Feeds scripted touch frames to a GuiPointerFeed and compares each pointer it returns with a
// written-out row. The builders fill a TouchState whose first flag says whether the finger is down
// at the end of the frame, while the next two say that a press and a release happened during it.
// The feed keeps what it could not show yet for a later call, so the frames of a case have to go
// through one feed in order.
TouchState Idle(Vec2 p = {0, 0}) {
    return {false, false, false, p};
}
TouchState Press(Vec2 p) {
    return {true, true, false, p};
}
TouchState Hold(Vec2 p) {
    return {true, false, false, p};
}
TouchState Release(Vec2 p) {
    return {false, false, true, p};
}
TouchState TapInOneFrame(Vec2 p) {
    return {false, true, true, p};
}
// The flags carry no order of their own; the finger being down at the end tells that the lift came
// first, where in TapInOneFrame the press did.
TouchState LiftAndPressAgain(Vec2 p) {
    return {true, true, true, p};
}

struct Seen {
    bool down, present, pressed, released;
    Vec2 position;
};

std::string Describe(const GuiPointer& p) {
    return std::string(p.down ? "down" : "up") + (p.present ? " present" : "") +
           (p.pressed ? " pressed" : "") + (p.released ? " released" : "") + " at (" +
           std::to_string(p.position.x) + ", " + std::to_string(p.position.y) + ")";
}

struct Case {
    const char* name;
    std::vector<TouchState> frames;
    std::vector<Seen> expected;  // positions of absent pointers are not compared
};

const Vec2 A{100, 200};
const Vec2 B{300, 400};
const Vec2 C{310, 420};

// Events that share a frame are shown late. In the third case frame 1 gives only the lift, still
// at A, frame 2 the press at B, and frame 3 is in step again at C. Two one-frame taps fill four
// pointer frames, hence the trailing idle ones.
const Case kCases[] = {
    {"press, hold with a move, release",
     {Idle(), Press(A), Hold(B), Release(B), Idle(B)},
     {{false, false, false, false, {}},
      {true, true, true, false, A},
      {true, true, false, false, B},
      {false, true, false, true, B},
      {false, false, false, false, {}}}},
    {"a tap within one frame is spread over two",
     {Idle(), TapInOneFrame(A), Idle(A), Idle(A)},
     {{false, false, false, false, {}},
      {true, true, true, false, A},
      {false, true, false, true, A},
      {false, false, false, false, {}}}},
    {"a lift and a new press within one frame keep both, then catch up",
     {Press(A), LiftAndPressAgain(B), Hold(B), Hold(C)},
     {{true, true, true, false, A},
      {false, true, false, true, A},
      {true, true, true, false, B},
      {true, true, false, false, C}}},
    {"back-to-back one-frame taps each come through",
     {TapInOneFrame(A), TapInOneFrame(B), Idle(B), Idle(B), Idle(B)},
     {{true, true, true, false, A},
      {false, true, false, true, A},
      {true, true, true, false, B},
      {false, true, false, true, B},
      {false, false, false, false, {}}}},
};

TEST(GuiPointerFeed, ShowsEveryPressAndReleaseOnItsOwnFrame) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The loop indexes expected by the frame number, so a length mismatch has to stop the test
        // here.
        ASSERT_EQ(c.frames.size(), c.expected.size());
        GuiPointerFeed feed;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            GuiPointer p = feed.Next(c.frames[i]);
            const Seen& e = c.expected[i];
            SCOPED_TRACE("frame " + std::to_string(i) + ": " + Describe(p));
            EXPECT_EQ(p.down, e.down);
            EXPECT_EQ(p.present, e.present);
            EXPECT_EQ(p.pressed, e.pressed);
            EXPECT_EQ(p.released, e.released);
            if (e.present) {
                EXPECT_EQ(p.position, e.position);
            }
        }
    }
}

}  // namespace
}  // namespace haul
