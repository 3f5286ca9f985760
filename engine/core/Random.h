#pragma once
#include <cstdint>
#include <random>

namespace haul {

// The engine's one random generator. Integer ranges exclude the upper bound;
// float ranges include both bounds.
class RandomGenerator {
  public:
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // min .. max-1; returns min when max <= min.
    int Range(int min, int max);
    // min .. max, both included; returns min when max <= min.
    float Range(float min, float max);

    // Maps one 32-bit draw onto min .. max: draw 0 gives min, the largest
    // draw gives max, the ones between are spread evenly. (The standard
    // uniform_real_distribution draws from a half-open range, which is not
    // what a game asking for "0 to 1" means.)
    static float Scale(uint32_t draw, float min, float max);

  private:
    std::mt19937 engine_{std::random_device{}()};
};

// Game-facing access to the current engine's generator.
struct Random {
    static int Range(int min, int maxExclusive);
    static float Range(float min, float max);
};

}  // namespace haul
