#include "engine/ui/HorizontalLayoutGroup.h"

#include "engine/data/Registry.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace haul {

void HorizontalLayoutGroup::Arrange() {
    float total = 0;
    int count = 0;
    for (Transform* child : transform().children()) {
        GameObject& obj = child->gameObject();
        auto* rect = obj.GetComponent<RectTransform>();
        if (!obj.activeSelf() || !rect) continue;
        total += rect->sizeDelta.x;
        ++count;
    }
    if (count == 0) return;
    total += spacing * static_cast<float>(count - 1);
    // Centres relative to the middle of the parent, for children anchored at
    // its horizontal centre.
    float x = -total * 0.5f;
    for (Transform* child : transform().children()) {
        GameObject& obj = child->gameObject();
        auto* rect = obj.GetComponent<RectTransform>();
        if (!obj.activeSelf() || !rect) continue;
        float w = rect->sizeDelta.x;
        rect->anchoredPosition.x = x + w * rect->pivot.x;
        x += w + spacing;
    }
}

void HorizontalLayoutGroup::Describe(TypeBuilder<HorizontalLayoutGroup>& t) {
    // Reference pixels: more than a screen's width apart (or overlapping by
    // as much) lays the row out off the screen.
    t.Field("spacing", &HorizontalLayoutGroup::spacing).Range(-1080, 1080);
}

}  // namespace haul
