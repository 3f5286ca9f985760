// The pop-in of an upgrade element on its own object, at fixed frame deltas:
// which curve values it applies, when it stops, and what it leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "shop/EnableUpgradeElements.h"

namespace {

using haul::Vec3;

// A designed size that is different on every axis, so the scale is applied
// component by component.
const Vec3 kDesigned{2, 0.5f, 3};
const Vec3 kMarker{7, 7, 7};

class PopIn {
  public:
    explicit PopIn(float dt, bool enabled = true)
        : engine(haul::EngineOptions{.fixedDeltaTime = dt},
                 std::make_unique<haul::HeadlessPlatform>(1080, 1920)) {
        haul::GameObject* parent = engine.scene().CreateObject("Truck");
        parent->transform().SetLocalScale({4, 4, 4});  // the local scale is what pops
        element = engine.scene().CreateObject("Spoiler", &parent->transform());
        element->transform().SetLocalScale(kDesigned);
        pop = element->AddComponent<EnableUpgradeElements>();
        pop->SetEnabled(enabled);
        // Twice the time, so values past 1 s are told apart from the value at 1 s.
        pop->_animationCurve = haul::AnimationCurve::Linear(0, 0, 2, 4);
    }
    Vec3 scale() const { return element->transform().localScale(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    haul::Engine engine;
    haul::GameObject* element = nullptr;
    EnableUpgradeElements* pop = nullptr;
};

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected) {
    if (glm::length(actual - expected) < 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << haul::FormatVector(actual) << " is not " << haul::FormatVector(expected);
}

struct DeltaCase {
    const char* name;
    float dt;
    std::vector<float> factors;  // the curve (2t) at each frame's timer, until it stops
};

class PopInFrames : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(PopInFrames, AppliesTheCurveAtEachFramesTimerUntilOneSecondThenStops) {
    const DeltaCase& c = GetParam();
    PopIn p(c.dt);
    for (size_t i = 0; i < c.factors.size(); ++i) {
        p.Frames(1);
        EXPECT_TRUE(Near(p.scale(), kDesigned * c.factors[i])) << "frame " << i + 1;
    }
    const float elapsed = p.pop->elapsed();
    EXPECT_GE(elapsed, 1.0f);
    EXPECT_NEAR(elapsed, c.dt * static_cast<float>(c.factors.size()), 1e-5f);

    // Done: later frames leave the element as anyone else sets it.
    p.element->transform().SetLocalScale(kMarker);
    p.Frames(5);
    EXPECT_EQ(p.scale(), kMarker);
    EXPECT_EQ(p.pop->elapsed(), elapsed) << "nothing resets the timer";
}

INSTANTIATE_TEST_SUITE_P(
    Shop, PopInFrames,
    ::testing::Values(DeltaCase{"QuarterSeconds", 0.25f, {0.5f, 1.0f, 1.5f, 2.0f}},
                      DeltaCase{"PastOneOnTheLastFrame", 0.3f, {0.6f, 1.2f, 1.8f, 2.4f}},
                      DeltaCase{"OneSecondFrame", 1.0f, {2.0f}},
                      DeltaCase{"LongFirstFrameAppliesItsOwnDeltaOnce", 1.5f, {3.0f}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PopIn, TakesTheDesignedSizeFoundBeforeItsFirstFrame) {
    PopIn p(0.25f);
    // Changed after the component was added, but before its first frame.
    p.element->transform().SetLocalScale({1, 2, 1});
    p.Frames(1);
    EXPECT_TRUE(Near(p.scale(), Vec3(1, 2, 1) * 0.5f));
}

TEST(PopIn, StaysStillWhileDisabledAndStartsFromZeroWhenEnabled) {
    PopIn p(0.25f, /*enabled=*/false);
    p.Frames(6);
    EXPECT_EQ(p.scale(), kDesigned);
    EXPECT_EQ(p.pop->elapsed(), 0.0f);

    p.pop->SetEnabled(true);
    p.Frames(1);
    EXPECT_TRUE(Near(p.scale(), kDesigned * 0.5f)) << "the first frame reads the curve at 0.25 s";
}

}  // namespace
