/*
 * Checks random numbers at two levels: Random::Range through a seeded engine, and
 * RandomGenerator::Scale directly with chosen raw draws. The first needs a live engine, which
 * supplies the seed. Integer ranges leave out the upper bound and float ranges may reach it, while
 * an empty or reversed range gives its first bound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

std::unique_ptr<Engine> Seeded(uint32_t seed) {
    return std::make_unique<Engine>(
        EngineOptions{.fixedDeltaTime = 0.02f, .seed = seed, .seeded = true},
        std::make_unique<HeadlessPlatform>(1080, 1920));
}

std::vector<int> Draws(uint32_t seed) {
    // The engine is held while drawing, because the seed reaches Random through it; a temporary
    // would be gone before the first draw.
    auto engine = Seeded(seed);
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) out.push_back(Random::Range(0, 1000));
    return out;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    const std::vector<int> first = Draws(42);
    EXPECT_EQ(Draws(42), first);
    EXPECT_NE(Draws(43), first);
}

TEST(RandomTest, IntegerRangeExcludesTheUpperBound) {
    auto engine = Seeded(7);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) seen.insert(Random::Range(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

struct ScaleCase {
    uint32_t draw;
    float min, max;
    float expected;
};

TEST(RandomTest, FloatDrawsReachBothBoundsAndSpreadEvenlyBetween) {
    constexpr float kBig = std::numeric_limits<float>::max();
    // A draw maps linearly onto the range: 0x40000000 is a quarter of the way up, so in -1 .. 3 it
    // gives -1 + 0.25 * 4 = 0.
    const ScaleCase cases[] = {
        {0, 0.0f, 1.0f, 0.0f},
        {0xffffffffu, 0.0f, 1.0f, 1.0f},
        {0x80000000u, 0.0f, 1.0f, 0.5f},
        {0, -1.5f, 2.0f, -1.5f},
        {0xffffffffu, -1.5f, 2.0f, 2.0f},
        {0x40000000u, -1.0f, 3.0f, 0.0f},
        // A range wider than a float can hold as a difference.
        {0, -kBig, kBig, -kBig},
        {0xffffffffu, -kBig, kBig, kBig},
        // An empty or reversed range gives its lower bound.
        {0xffffffffu, 3.0f, 3.0f, 3.0f},
        {0xffffffffu, 3.0f, 1.0f, 3.0f},
    };
    for (const ScaleCase& c : cases) {
        // Worked out in double, since the sum of the two largest bounds would overflow a float.
        const double tolerance = 1e-6 * (std::fabs(double{c.min}) + std::fabs(double{c.max}));
        EXPECT_NEAR(RandomGenerator::Scale(c.draw, c.min, c.max), c.expected, tolerance)
            << "draw " << c.draw << " in " << c.min << " .. " << c.max;
        // The bounds themselves come out exactly, not merely close.
        if (c.draw == 0 || c.draw == 0xffffffffu) {
            EXPECT_EQ(RandomGenerator::Scale(c.draw, c.min, c.max), c.expected);
        }
    }
    // Larger draws never give smaller values.
    float last = -1;
    // The counter has 64 bits because a 32-bit one could never pass 0xffffffff and the loop would
    // not end. The step gives 257 draws.
    for (uint64_t d = 0; d <= 0xffffffffu; d += 0x00fffffbu) {
        float f = RandomGenerator::Scale(static_cast<uint32_t>(d), -1.0f, 1.0f);
        EXPECT_GE(f, last) << d;
        last = f;
    }
}

TEST(RandomTest, FloatRangeStaysWithinBothBounds) {
    auto engine = Seeded(7);
    for (int i = 0; i < 500; ++i) {
        float f = Random::Range(-1.5f, 2.0f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

}  // namespace
}  // namespace haul
