#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"

namespace haul {

// A pose of the animated rect. Scale and alpha are only touched by states
// that set them. In data: {"name": "Down", "anchoredPosition": [0, 300],
// "scale": [1, 1], "alpha": 0.5}.
struct AnimatorState {
    std::string name;
    Vec2 anchoredPosition{0, 0};
    bool hasScale = false;
    Vec2 scale{1, 1};
    bool hasAlpha = false;
    float alpha = 1;
};

// {"trigger": "Down", "to": "Lowered", "duration": 0.3}
struct AnimatorTransition {
    std::string trigger;
    std::string to;
    float duration = 0.25f;  // seconds; 0 jumps at once
};

template <>
struct FieldCodec<AnimatorState> {
    static const char* TypeName() { return "animator state"; }
    static void Read(const DataValue& v, AnimatorState& out, LoadContext& ctx);
    static void Write(const AnimatorState& v, std::string& out);
};
template <>
struct FieldCodec<AnimatorTransition> {
    static const char* TypeName() { return "animator transition"; }
    static void Read(const DataValue& v, AnimatorTransition& out, LoadContext& ctx);
    static void Write(const AnimatorTransition& v, std::string& out);
};

// Named triggers that glide the RectTransform on this object between
// designer-set states, eased in and out.
class Animator : public Component {
    HAUL_COMPONENT(Animator)
  public:
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // taken at once on Awake; empty: left as laid out

    // Starts the transition of this trigger from wherever the rect is now.
    // An unknown trigger is logged as an error and changes nothing.
    void SetTrigger(std::string_view trigger);

    // The state last reached or being moved to; empty before any.
    const std::string& currentState() const { return current_; }
    bool isMoving() const { return moving_; }

    void Awake() override;
    void Update() override;

    static void Describe(TypeBuilder<Animator>& t);

  private:
    struct Pose {
        Vec2 position{0, 0};
        Vec2 scale{1, 1};
        float alpha = 1;
    };

    RectTransform* Animated() const;
    const AnimatorState* FindState(std::string_view name) const;
    Pose CurrentPose(const RectTransform& rt) const;
    void Apply(float t);
    void JumpTo(const AnimatorState& state);

    std::string current_;
    int toIndex_ = -1;  // into states
    Pose from_;
    float duration_ = 0;
    float elapsed_ = 0;
    bool moving_ = false;
};

}  // namespace haul
