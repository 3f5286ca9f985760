/*
 * Emits particle bursts with fixed seeds and checks their launch, ageing and end, with no window
 * or renderer. A helper supplies the settings, and a test that needs something else changes its
 * own copy. Emit fills the particle list, Update advances it, and alive() tells whether the burst
 * is still running.
 */
#include <gtest/gtest.h>

#include "engine/render/Particles.h"

namespace haul {
namespace {

ParticleBurstSettings Confetti() {
    ParticleBurstSettings s;
    s.count = 50;
    s.lifetime = 1.0f;
    s.speed = 5;
    s.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    return s;
}

TEST(ParticleBurst, SameSeedSameBurst) {
    ParticleBurst a, b, c;
    a.Emit(Confetti(), {1, 2, 3}, 7);
    b.Emit(Confetti(), {1, 2, 3}, 7);
    c.Emit(Confetti(), {1, 2, 3}, 8);
    ASSERT_EQ(a.particles().size(), 50u);
    bool allSame = true, anyDifferent = false;
    for (size_t i = 0; i < 50; ++i) {
        allSame &= a.particles()[i].velocity == b.particles()[i].velocity;
        // One differing velocity is enough, since two seeds may agree on some particles.
        anyDifferent |= a.particles()[i].velocity != c.particles()[i].velocity;
    }
    EXPECT_TRUE(allSame);
    EXPECT_TRUE(anyDifferent);
}

TEST(ParticleBurst, LaunchesInsideTheConeWithTheGivenColours) {
    ParticleBurstSettings s = Confetti();
    s.spread = 30;
    ParticleBurst burst;
    burst.Emit(s, {0, 0, 0}, 3);
    for (const Particle& p : burst.particles()) {
        Vec3 d = glm::normalize(p.velocity);
        // For a unit vector, y is the cosine of the angle from straight up, so a spread of 30
        // degrees means at least 0.866.
        EXPECT_GE(d.y, std::cos(glm::radians(30.0f)) - 1e-4f);
        EXPECT_LE(glm::length(p.velocity), 5.0f + 1e-4f);
        EXPECT_TRUE(p.color == s.colors[0] || p.color == s.colors[1]);
    }
}

TEST(ParticleBurst, FallsUnderGravityShrinksAndEnds) {
    ParticleBurst burst;
    burst.Reserve(64);
    // Room for 64 covers the 50 emitted below, so the address must not move.
    const void* storage = burst.particles().data();
    burst.Emit(Confetti(), {0, 10, 0}, 1);
    EXPECT_EQ(burst.particles().data(), storage);  // no new storage after Reserve
    float vy = burst.particles()[0].velocity.y;
    burst.Update(0.1f);
    EXPECT_LT(burst.particles()[0].velocity.y, vy);
    // Near the end of its life a particle is drawn smaller than at the start.
    const Particle& p = burst.particles()[0];
    // The first column is where the x axis ends up, so its length is the drawn scale.
    float early = glm::length(Vec3(burst.ModelMatrix(p)[0]));
    Particle late = p;
    late.age = late.lifetime * 0.95f;
    EXPECT_LT(glm::length(Vec3(burst.ModelMatrix(late)[0])), early * 0.5f);
    // Twenty steps add 2 s to the 0.1 s already run, against a lifetime setting of 1 s.
    for (int i = 0; i < 20; ++i) burst.Update(0.1f);  // past 125 % of the lifetime
    EXPECT_FALSE(burst.alive());
}

}  // namespace
}  // namespace haul
