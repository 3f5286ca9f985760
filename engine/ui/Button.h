#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

namespace haul {

// A pressable rect. A press that starts on the button and is released on it
// clicks it once (the UI module watches the primary touch; it never takes the
// touch away from other components). The tint multiplies the colour of the
// Image on the same object.
class Button : public Component {
    HAUL_COMPONENT(Button)
  public:
    BindingList onClick;
    bool interactable = true;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Engine code's listeners; they run after the data bindings.
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners() { listeners_.clear(); }

    // Runs every binding, then every listener, in order; each one inside a
    // guard, so a failing one is logged and the rest still run.
    void Click();

    // Active, enabled and interactable.
    bool CanClick() const { return isActiveAndEnabled() && interactable; }
    bool held() const { return held_; }
    void SetHeld(bool held) { held_ = held; }
    // The tint for the current state.
    Color tint() const;

    static void Describe(TypeBuilder<Button>& t);

  private:
    std::vector<std::function<void()>> listeners_;
    bool held_ = false;
};

}  // namespace haul
