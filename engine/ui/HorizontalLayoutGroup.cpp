#include "engine/ui/HorizontalLayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/data/Registry.h"
#include "engine/ui/RectTransform.h"

namespace haul {

void HorizontalLayoutGroup::FindChildren() {
    childrenStale_ = false;
    laidOut_.clear();
    for (Transform* child : transform().children()) {
        GameObject& obj = child->gameObject();
        if (auto* rect = obj.GetComponent<RectTransform>()) laidOut_.push_back({&obj, rect});
    }
}

// Calls f(RectTransform&) for each active child with a rect, in order.
template <class F>
void HorizontalLayoutGroup::ForEachLaidOut(F&& f) {
    for (const Child& child : laidOut_)
        if (child.object->activeSelf()) f(*child.rect);
}

void HorizontalLayoutGroup::Arrange() {
    if (childrenStale_) FindChildren();
    int count = 0;
    ForEachLaidOut([&](RectTransform&) { ++count; });
    if (count == 0) return;
    const int rowLength = perRow > 0 ? std::min(perRow, count) : count;
    const int rows = (count + rowLength - 1) / rowLength;

    // Each row's width and height, for centring; the block's height.
    // (Rows past the last slot share it; no frame allocates.)
    constexpr int kMaxRows = 64;
    float widths[kMaxRows] = {}, heights[kMaxRows] = {};
    int index = 0;
    ForEachLaidOut([&](RectTransform& rect) {
        int column = index % rowLength;
        int row = std::min(index++ / rowLength, kMaxRows - 1);
        widths[row] += rect.sizeDelta.x + (column > 0 ? spacing : 0);
        heights[row] = std::max(heights[row], rect.sizeDelta.y);
    });
    float block = rowSpacing * static_cast<float>(std::min(rows, kMaxRows) - 1);
    for (int r = 0; r < std::min(rows, kMaxRows); ++r) block += heights[r];

    // Centres relative to the middle of the parent, for children anchored at
    // its centre. One row keeps the children's own y.
    index = 0;
    float x = 0, top = -block * 0.5f;
    ForEachLaidOut([&](RectTransform& rect) {
        int column = index % rowLength;
        int row = std::min(index++ / rowLength, kMaxRows - 1);
        if (column == 0) {
            x = -widths[row] * 0.5f;
            if (row > 0) top += heights[row - 1] + rowSpacing;
        }
        float w = rect.sizeDelta.x;
        rect.anchoredPosition.x = x + w * rect.pivot.x;
        if (rows > 1)
            rect.anchoredPosition.y =
                top + heights[row] * 0.5f + rect.sizeDelta.y * (rect.pivot.y - 0.5f);
        x += w + spacing;
    });
}

void HorizontalLayoutGroup::Describe(TypeBuilder<HorizontalLayoutGroup>& t) {
    // Reference pixels: more than a screen's width apart (or overlapping by
    // as much) lays the row out off the screen.
    t.Field("spacing", &HorizontalLayoutGroup::spacing).Range(-1080, 1080);
    t.Field("perRow", &HorizontalLayoutGroup::perRow);
    t.Field("rowSpacing", &HorizontalLayoutGroup::rowSpacing).Range(-1920, 1920);
}

}  // namespace haul
