#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

namespace haul {

// A screen-space overlay: everything under this object is UI, laid out in
// reference pixels of a 1080×1920 portrait screen and scaled to the real one.
// The canvas always covers the whole screen, whatever its own transform says.
// Canvases draw in ascending sortOrder (hierarchy order among equals); a
// canvas nested under another draws on its own, by its own sortOrder.
class Canvas : public Component {
    HAUL_COMPONENT(Canvas)
  public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    static constexpr float kDefaultMatch = 0.5f;

    int sortOrder = 0;
    // 0 scales by the width ratio, 1 by the height ratio; in between blends
    // the two in log space, so 0.5 is their geometric mean. The middle keeps
    // a layout readable on both tall and stubby phones.
    float matchWidthOrHeight = kDefaultMatch;

    // Screen pixels per reference pixel for a screen of this size.
    static float ScaleFor(float screenWidth, float screenHeight, float match);
    // For the running engine's screen (the reference size when none runs).
    float scaleFactor() const;

    static void Describe(TypeBuilder<Canvas>& t);
};

}  // namespace haul
