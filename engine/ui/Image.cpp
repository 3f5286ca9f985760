#include "engine/ui/Image.h"

#include "engine/data/Registry.h"

#include <algorithm>
#include <cmath>

namespace haul {

void Image::SetFillAmount(float amount) {
    // NaN reads as empty rather than poisoning the draw.
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("filled", &Image::filled);
    t.Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
    t.Field("preserveAspect", &Image::preserveAspect);
}

}  // namespace haul
