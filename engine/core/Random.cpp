#include "engine/core/Random.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace haul {

static_assert(std::mt19937::min() == 0 && std::mt19937::max() == 0xffffffffu,
              "Scale expects draws that use all 32 bits");

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine_);
}

float RandomGenerator::Range(float min, float max) {
    if (max <= min) return min;
    return Scale(static_cast<uint32_t>(engine_()), min, max);
}

float RandomGenerator::Scale(uint32_t draw, float min, float max) {
    if (max <= min) return min;
    constexpr double kLargestDraw = 4294967295.0;
    const double t = draw / kLargestDraw;
    // In double the sum is exact enough that t = 1 lands on max; the clamp
    // keeps the float rounding of very wide ranges inside the bounds.
    const double value = static_cast<double>(min) + (static_cast<double>(max) - min) * t;
    return std::clamp(static_cast<float>(value), min, max);
}

int Random::Range(int min, int maxExclusive) {
    return Engine::Current().random().Range(min, maxExclusive);
}
float Random::Range(float min, float max) {
    return Engine::Current().random().Range(min, max);
}

}  // namespace haul
