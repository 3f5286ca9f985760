#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Sprite.h"

namespace haul {

// A picture or a plain colour filling its RectTransform. A sprite with a
// border (builtin:rounded) is drawn in nine slices, so its corners keep their
// size when the rect stretches.
class Image : public Component {
    HAUL_COMPONENT(Image)
  public:
    SpritePtr sprite;  // none: a plain colour rect
    Color color;
    // When set, only the left fillAmount of the rect is drawn (a bar).
    bool filled = false;
    // Fits the whole sprite inside the rect, centred, at the sprite's aspect.
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);

    static void Describe(TypeBuilder<Image>& t);

  private:
    float fillAmount_ = 1;
};

}  // namespace haul
