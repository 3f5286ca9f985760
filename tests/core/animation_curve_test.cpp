#include "engine/core/AnimationCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace haul {
namespace {

constexpr float kTolerance = 1e-5f;

// A pop-in scale: rises fast, passes 1, and settles back onto 1 at the end.
AnimationCurve PopIn() {
    return AnimationCurve({{0, 0, 0, 3}, {1, 1, -1.5f, 0}});
}

TEST(AnimationCurveTest, EmptyCurveIsZeroAndOneKeyIsConstant) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
    const AnimationCurve single({{2, 7, 1, 1}});
    for (float t : {-10.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
}

TEST(AnimationCurveTest, PassesThroughEveryKey) {
    const AnimationCurve curve({{0, 1, 0, 2}, {0.5f, -3, 4, -1}, {2, 5, 0.5f, 0}, {3, 0, 9, 9}});
    for (const Keyframe& k : curve.keys()) EXPECT_NEAR(curve.Evaluate(k.time), k.value, kTolerance);
}

TEST(AnimationCurveTest, ClampsToEndValuesOutsideTheKeys) {
    // Steep end tangents would run away if the ends were extrapolated.
    const AnimationCurve curve({{1, 2, 10, 10}, {3, 4, 10, 10}});
    EXPECT_EQ(curve.Evaluate(0.999f), 2.0f);
    EXPECT_EQ(curve.Evaluate(-50), 2.0f);
    EXPECT_EQ(curve.Evaluate(3.001f), 4.0f);
    EXPECT_EQ(curve.Evaluate(50), 4.0f);
    EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(AnimationCurveTest, LinearCurveIsAStraightLine) {
    const AnimationCurve curve = AnimationCurve::Linear(2, 10, 6, 30);
    EXPECT_NEAR(curve.Evaluate(4), 20, kTolerance);
    EXPECT_NEAR(curve.Evaluate(3), 15, kTolerance);
    EXPECT_NEAR(curve.Evaluate(5.5f), 27.5f, kTolerance);
}

TEST(AnimationCurveTest, EaseInOutLeavesAndArrivesFlat) {
    const AnimationCurve curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, kTolerance);
    // 3s^2 - 2s^3 at s = 0.1: well behind the straight line near the start.
    EXPECT_NEAR(curve.Evaluate(0.1f), 0.028f, kTolerance);
    EXPECT_NEAR(curve.Evaluate(0.9f), 0.972f, kTolerance);
}

struct HermiteCase {
    Keyframe from, to;
    float t;
    float expected;  // worked by hand from the Hermite basis
};

TEST(AnimationCurveTest, HermiteSegmentUsesTangentsScaledBySegmentLength) {
    const HermiteCase cases[] = {
        // s = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125; span 2.
        {{0, 0, 0, 1}, {2, 1, 0, 0}, 1, 0.75f},   // 0.5 + 0.125 * 2 * 1
        {{0, 0, 0, 0}, {2, 1, 3, 0}, 1, -0.25f},  // 0.5 - 0.125 * 2 * 3
        // The in tangent of the left key and the out tangent of the right are unused.
        {{0, 0, 50, 1}, {2, 1, 0, -50}, 1, 0.75f},
        // s = 0.25 over [1, 5]: h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875.
        {{1, 2, 0, 1}, {5, 6, 2, 0}, 2, 2.8125f},
    };
    for (const HermiteCase& c : cases) {
        const AnimationCurve curve({c.from, c.to});
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, kTolerance)
            << "keys at " << c.from.time << " and " << c.to.time << ", t = " << c.t;
    }
}

TEST(AnimationCurveTest, PopInOvershootsBetweenKeysAndSettlesAtOne) {
    const AnimationCurve curve = PopIn();
    // s = 0.8: 0.032 * 3 + 0.896 - 0.128 * -1.5.
    EXPECT_NEAR(curve.Evaluate(0.8f), 1.184f, kTolerance);
    float peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, curve.Evaluate(i / 100.0f));
    EXPECT_GT(peak, 1.15f);
    EXPECT_EQ(curve.Evaluate(1), 1.0f);
    EXPECT_EQ(curve.Evaluate(1.5f), 1.0f);
    EXPECT_GT(curve.Evaluate(0.95f), 1.0f);  // comes down onto 1, not up to it
}

TEST(AnimationCurveTest, SortsKeysAndStepsAtSharedTimes) {
    const AnimationCurve curve({{2, 5}, {1, 5}, {0, 0}, {1, 0}});
    // Sorted by time; the two keys at t = 1 keep the order they were given in.
    std::vector<float> values;
    for (const Keyframe& k : curve.keys()) values.push_back(k.value);
    EXPECT_EQ(values, (std::vector<float>{0, 5, 0, 5}));

    const AnimationCurve step({{0, 0}, {1, 0}, {1, 5}, {2, 5}});
    EXPECT_NEAR(step.Evaluate(0.99f), 0, kTolerance);
    EXPECT_EQ(step.Evaluate(1), 5.0f);
    EXPECT_NEAR(step.Evaluate(1.5f), 5, kTolerance);
}

}  // namespace
}  // namespace haul
