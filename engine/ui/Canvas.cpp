/*
 * Turns a screen size into one scale for a whole canvas by blending, as logarithms, how far its
 * width and height are from the reference.
 */
#include "engine/ui/Canvas.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace haul {

float Canvas::ScaleFor(float screenWidth, float screenHeight, float match) {
    // Zero or less has no finite logarithm, and CanvasFrame divides by this result.
    if (screenWidth <= 0 || screenHeight <= 0) return 1;
    float m = std::clamp(match, 0.0f, 1.0f);
    float byWidth = std::log(screenWidth / kReferenceWidth);
    float byHeight = std::log(screenHeight / kReferenceHeight);
    // 2160×1920 at match 0.5: ratios 2 and 1 give exp(0.5 · ln 2), about 1.41.
    return std::exp(byWidth + (byHeight - byWidth) * m);
}

float Canvas::scaleFactor() const {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return 1;
    return ScaleFor(static_cast<float>(engine->platform().ScreenWidth()),
                    static_cast<float>(engine->platform().ScreenHeight()), matchWidthOrHeight);
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("sortOrder", &Canvas::sortOrder).Range(-32768, 32767);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).Range(0, 1);
}

}  // namespace haul
