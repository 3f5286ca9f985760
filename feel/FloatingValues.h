#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// Money values that rise from a spot in the world and fade: "+$430" where an
// item lands aboard, "−$430" in red where one is lost. The labels are made
// once from `entry` (a Text with a RectTransform) under this object, which
// carries the Canvas they draw on; a value shown when every label is busy
// takes the oldest one. Idle labels stay active with no text, so showing a
// value changes no object's state that the game keeps.
class FloatingValues : public haul::Component {
    HAUL_COMPONENT(FloatingValues)
  public:
    static haul::Ref<FloatingValues> handle;

    haul::TemplatePtr entry;
    int poolSize = 8;
    float lifetime = 1.1f;  // seconds from the spot to gone
    float rise = 180;       // reference pixels risen over the lifetime
    haul::Color gainColor{1.0f, 0.85f, 0.2f, 1};
    haul::Color lossColor{0.94f, 0.27f, 0.27f, 1};

    struct Label {
        haul::Ref<haul::Text> text;
        haul::Ref<haul::RectTransform> rect;
        haul::Vec3 world{0};
        float age = 0;
        bool live = false;
        int amount = 0;
    };

    void Awake() override;
    void Update() override;

    // Shows the amount as money rising from `world`: "+$" and the gain
    // colour for a positive amount, "−$" and the loss colour otherwise.
    void Show(int amount, haul::Vec3 world);

    const std::vector<Label>& labels() const { return labels_; }
    int liveCount() const;

    static void Describe(haul::TypeBuilder<FloatingValues>& t);

  private:
    void Place(Label& label) const;

    std::vector<Label> labels_;
    size_t next_ = 0;  // the oldest label, taken when none is idle
};
