// The headless platform turns scripted events into the primary touch and app
// events, frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

// One frame's touch, copied out of TouchState so that a whole frame can be checked with a single
// comparison. The defaulted == covers every member and compares the position exactly, without a
// tolerance.
struct Touch {
    bool held, pressed, released;
    Vec2 position;
    friend bool operator==(const Touch&, const Touch&) = default;
};

// GoogleTest prints a failed comparison through this operator. It has to stay in the namespace of
// Touch, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Touch& t) {
    return os << "{held " << t.held << ", pressed " << t.pressed << ", released " << t.released
              << ", at " << t.position.x << "," << t.position.y << "}";
}

// Runs frames 0..count-1 as the engine does, clearing the events each frame.
std::vector<Touch> RunFrames(HeadlessPlatform& platform, int count,
                             std::vector<std::vector<bool>>* pauses = nullptr) {
    // One TouchState serves the whole run, so what a frame leaves in it, such as the held flag and
    // the last position, is there for the next BeginFrame.
    TouchState touch;
    PlatformEvents events;
    std::vector<Touch> frames;
    for (int frame = 0; frame < count; ++frame) {
        events.pauseChanges.clear();
        platform.BeginFrame(frame, touch, events);
        frames.push_back(
            {touch.held, touch.pressedThisFrame, touch.releasedThisFrame, touch.position});
        if (pauses) pauses->push_back(events.pauseChanges);
    }
    return frames;
}

// Leaves time, target and paused at their defaults, so the events made here are scheduled by frame
// number alone.
ScriptEvent At(int frame, ScriptEvent::Kind kind, Vec2 position = {0, 0}) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.position = position;
    e.line = frame + 1;
    return e;
}

TEST(HeadlessPlatform, DownMoveUpLandOnTheirFrames) {
    using K = ScriptEvent::Kind;
    HeadlessPlatform platform(1080, 1920);
    // Listed out of order; frame 8 has a press and a release together.
    platform.SetScript({At(6, K::Up), At(2, K::Down, {10, 20}), At(4, K::Move, {30, 40}),
                        At(8, K::Down, {1, 1}), At(8, K::Up)});
    // The index is the frame number. On frame 6 the Up event carries {0, 0}, yet the position
    // stays at {30, 40}: a release doesn't move the touch. On frame 8 both edges are reported
    // while held is false, so a touch shorter than a frame is still seen.
    const std::vector<Touch> expected = {
        {false, false, false, {0, 0}},    // 0
        {false, false, false, {0, 0}},    // 1
        {true, true, false, {10, 20}},    // 2 down
        {true, false, false, {10, 20}},   // 3
        {true, false, false, {30, 40}},   // 4 move
        {true, false, false, {30, 40}},   // 5
        {false, false, true, {30, 40}},   // 6 up
        {false, false, false, {30, 40}},  // 7
        {false, true, true, {1, 1}},      // 8 down and up
        {false, false, false, {1, 1}},    // 9
    };
    // The frame count comes from the table, which keeps frames[i] in range below when rows are
    // added.
    std::vector<Touch> frames = RunFrames(platform, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << "frame " << i;
}

TEST(HeadlessPlatform, UpWithoutDownReleasesNothing) {
    HeadlessPlatform platform(1080, 1920);
    platform.QueueUp(1);
    // Frames 0 to 2 cover the moment before, at and after the stray release, and none of them may
    // show a flag.
    std::vector<Touch> frames = RunFrames(platform, 3);
    for (const Touch& t : frames) EXPECT_FALSE(t.released || t.held || t.pressed) << t;
}

TEST(HeadlessPlatform, TapPressesAtTheTargetAndReleasesOneFrameLater) {
    HeadlessPlatform platform(1080, 1920);
    std::vector<std::string> asked;
    // Stands in for the lookup of a target by name. Returning nullopt means there is no such
    // target, and each request is recorded so that the calls can be checked afterwards.
    platform.SetTapResolver([&](const std::string& target) -> std::optional<Vec2> {
        asked.push_back(target);
        if (target == "Panel/Button#2") return Vec2(100, 200);
        return std::nullopt;
    });
    platform.QueueTap(1, "Panel/Button#2");
    platform.QueueTap(4, "Ghost");
    // The capture has to exist before the frames run, since the error for the unknown target is
    // logged during the run.
    Log::Capture capture;
    std::vector<Touch> frames = RunFrames(platform, 6);

    EXPECT_EQ(frames[0], (Touch{false, false, false, {0, 0}}));
    EXPECT_EQ(frames[1], (Touch{true, true, false, {100, 200}}));
    EXPECT_EQ(frames[2], (Touch{false, false, true, {100, 200}}));
    EXPECT_EQ(frames[3], (Touch{false, false, false, {100, 200}}));
    // Frame 3 is idle at {100, 200}, so equality also shows that the failed tap left the last
    // position alone.
    EXPECT_EQ(frames[4], frames[3]) << "an unknown target presses nothing";
    EXPECT_EQ(frames[5], frames[3]);
    // One entry per tap: the name is resolved on the press, and the release on frame 2 reuses that
    // position without asking again.
    EXPECT_EQ(asked, (std::vector<std::string>{"Panel/Button#2", "Ghost"}));
    EXPECT_EQ(capture.ErrorCount(), 1);
    EXPECT_TRUE(capture.Contains("'Ghost'"));
}

TEST(HeadlessPlatform, PauseEventsArriveInOrder) {
    HeadlessPlatform platform(1080, 1920);
    // A pause and a resume on the same frame must both be delivered, as {true, false}, and not
    // cancel out to an empty list.
    platform.QueuePause(2, true);
    platform.QueuePause(2, false);
    platform.QueuePause(5, true);
    platform.QueuePause(6, false);
    std::vector<std::vector<bool>> pauses;
    RunFrames(platform, 8, &pauses);
    const std::vector<std::vector<bool>> expected = {{}, {},     {true, false}, {},
                                                     {}, {true}, {false},       {}};
    EXPECT_EQ(pauses, expected);
}

TEST(HeadlessPlatform, TimedEventsWaitForTheClock) {
    HeadlessPlatform platform(1080, 1920);
    double now = 0;
    // The clock reads the local variable by reference, so the loop below decides what time each
    // frame sees.
    platform.SetClock([&] { return now; });
    ScriptEvent down;
    // The kind is left at its default, which has to be Down for the press expected on frame 2.
    down.time = 0.04;
    down.position = {7, 8};
    ScriptEvent up;
    up.time = 0.1;
    up.kind = ScriptEvent::Kind::Up;
    // The later event is listed first, so the order has to come from the times and not from the
    // list.
    platform.SetScript({up, down});

    TouchState touch;
    PlatformEvents events;
    std::vector<Touch> frames;
    for (int frame = 0; frame < 8; ++frame) {
        // Frame 2 sees 0.04 and frame 5 sees 0.1, equal to the event times: an event is due as
        // soon as the clock reaches its time, not only once it has passed.
        now = frame * 0.02;
        platform.BeginFrame(frame, touch, events);
        frames.push_back(
            {touch.held, touch.pressedThisFrame, touch.releasedThisFrame, touch.position});
    }
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Comparing with frame == 2 checks both sides: the press appears on that frame and on none
        // of the others.
        EXPECT_EQ(frames[static_cast<size_t>(frame)].pressed, frame == 2);   // 0.04 s
        EXPECT_EQ(frames[static_cast<size_t>(frame)].released, frame == 5);  // 0.1 s
    }
}

// Script frame numbers are the engine's frame counts: an event at frame 3 is
// seen by Update while Time::frameCount() is 3.
class PressRecorder : public Component {
    HAUL_COMPONENT(PressRecorder)
  public:
    void Update() override {
        if (Input::TouchPressed()) pressedAt.push_back(Time::frameCount());
        if (Input::TouchReleased()) releasedAt.push_back(Time::frameCount());
    }
    std::vector<int> pressedAt, releasedAt;
};

TEST(HeadlessPlatform, ScriptFramesAreEngineFrames) {
    auto owned = std::make_unique<HeadlessPlatform>(1080, 1920);
    // Taken before the move below, which leaves the unique_ptr empty. The platform then belongs to
    // the engine, so the reference is good for as long as the engine lives.
    HeadlessPlatform& platform = *owned;
    EngineOptions options;
    options.fixedDeltaTime = 0.02f;
    Engine engine(options, std::move(owned));
    platform.QueueDown(3, {5, 5});
    platform.QueueUp(6);
    auto* recorder = engine.scene().CreateObject("Recorder")->AddComponent<PressRecorder>();
    // Running on past frame 6 lets a repeated press or release show up as a second entry in the
    // vectors.
    for (int i = 0; i < 8; ++i) engine.RunFrame();
    EXPECT_EQ(recorder->pressedAt, std::vector<int>{3});
    EXPECT_EQ(recorder->releasedAt, std::vector<int>{6});
}

}  // namespace
}  // namespace haul
