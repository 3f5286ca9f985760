#pragma once
// A designer-authored curve of value over time: keyframes joined by cubic
// Hermite segments, held flat before the first key and after the last.
#include <vector>

namespace haul {

struct Keyframe {
    float time = 0;
    float value = 0;
    // Slopes (value per unit of time) arriving at and leaving the key.
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    // Keys are sorted by time; keys sharing a time keep their order and make a step.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // 0 with no keys; never allocates.
    float Evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Leaves and arrives flat: slow, fast, slow.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace haul
