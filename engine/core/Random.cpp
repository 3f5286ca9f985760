#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace haul {

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine_);
}

float RandomGenerator::Range(float min, float max) {
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(engine_);
}

int Random::Range(int min, int maxExclusive) {
    return Engine::Current().random().Range(min, maxExclusive);
}
float Random::Range(float min, float max) {
    return Engine::Current().random().Range(min, max);
}

}  // namespace haul
