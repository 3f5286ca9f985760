// Animator triggers gliding a rect between states.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Log.h"

namespace haul {
namespace {

using uitest::UiEngine;

// Builds a 1080×400 panel with two named states and three triggers, then checks where the animator
// puts it. Time passes only through Frames, at 0.02 s a frame, so durations turn into exact frame
// counts. The last test builds a second animator by hand, because a default state has to be set
// before Awake.
class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* canvas = ui.MakeCanvas("Canvas");
        panel = ui.MakeRect("Panel", canvas, {0, 0}, {1080, 400});
        animator = panel->gameObject().AddComponent<Animator>();
        // The flag before the scale and the one before the alpha say whether the state sets them.
        // "Shown" has both off, so its {1, 1} and 1 are not applied.
        animator->states = {{"Shown", {0, 0}, false, {1, 1}, false, 1},
                            {"Away", {0, 300}, true, {0.5f, 0.5f}, true, 0}};
        // Trigger, target state, duration in seconds: 0.5 s is 25 frames.
        animator->transitions = {
            {"Down", "Away", 0.5f}, {"Up", "Shown", 0.5f}, {"Snap", "Away", 0}};
        ui.Frames(1);
    }

    UiEngine ui;
    RectTransform* panel = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerReachesItsStateAfterTheDuration) {
    animator->SetTrigger("Down");
    ui.Frames(12);  // 0.24 s of 0.5: part of the way, eased
    float y = panel->anchoredPosition.y;
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 150.0f);
    EXPECT_TRUE(animator->isMoving());
    ui.Frames(13);  // 0.5 s in all
    EXPECT_EQ(panel->anchoredPosition, Vec2(0, 300));
    EXPECT_EQ(panel->transform().localScale(), Vec3(0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    EXPECT_FALSE(animator->isMoving());
    EXPECT_EQ(animator->currentState(), "Away");

    // Back up from there; a state without scale or alpha leaves them alone.
    animator->SetTrigger("Up");
    ui.Frames(25);
    EXPECT_EQ(panel->anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(panel->transform().localScale(), Vec3(0.5f, 0.5f, 1));
    EXPECT_EQ(animator->currentState(), "Shown");
}

TEST_F(AnimatorTest, ZeroDurationJumpsAtOnce) {
    animator->SetTrigger("Snap");
    // No frame runs in between, so SetTrigger itself has to move the rect.
    EXPECT_EQ(panel->anchoredPosition, Vec2(0, 300));
}

TEST_F(AnimatorTest, UnknownTriggerIsLoggedAndChangesNothing) {
    Log::Capture log;
    // A position that belongs to neither state, so a jump to either would show.
    panel->anchoredPosition = {7, 9};
    animator->SetTrigger("Sideways");
    ui.Frames(3);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("unknown trigger 'Sideways'"));
    EXPECT_EQ(panel->anchoredPosition, Vec2(7, 9));
    EXPECT_FALSE(animator->isMoving());
}

TEST_F(AnimatorTest, DefaultStateIsTakenOnAwake) {
    GameObject* o = ui.engine->scene().CreateObject("Second", &panel->gameObject().transform());
    auto* rt = o->AddComponent<RectTransform>();
    // Added unawoken so the fields are in place before Awake, as the loader does.
    auto a = std::make_unique<Animator>();
    a->states = {{"Start", {20, 40}, false, {1, 1}, false, 1}};
    a->defaultState = "Start";
    Animator* raw = static_cast<Animator*>(o->AttachUnawoken(std::move(a)));
    Scene::AwakeObjects({o});
    // Awake alone applies the default state; no frame has run.
    EXPECT_EQ(rt->anchoredPosition, Vec2(20, 40));
    EXPECT_EQ(raw->currentState(), "Start");
}

}  // namespace
}  // namespace haul
