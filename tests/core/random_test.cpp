#include <gtest/gtest.h>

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
