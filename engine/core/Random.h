#pragma once
#include <cstdint>
#include <random>

namespace haul {

// The engine's one random generator. Integer ranges exclude the upper bound.
class RandomGenerator {
  public:
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // min .. max-1; returns min when max <= min.
    int Range(int min, int max);
    // min .. max inclusive, for floats.
    float Range(float min, float max);

  private:
    std::mt19937 engine_{std::random_device{}()};
};

// Game-facing access to the current engine's generator.
struct Random {
    static int Range(int min, int maxExclusive);
    static float Range(float min, float max);
};

}  // namespace haul
