/*
 * Works out which scrollbars a view needs and how far it scrolls, and turns a pointer's press,
 * move and lift into a scroll position. The layout is computed from sizes alone, while the drag
 * keeps its phase and grab point between calls, so Update must also be called on the frame of the
 * press. Its result is not limited to the scroll range; Clamp does that.
 */
#include "engine/gui/ScrollView.h"

#include <algorithm>

namespace haul {

ScrollLayout ScrollLayout::For(Vec2 viewSize, Vec2 contentSize, float barSize) {
    ScrollLayout l;
    l.verticalBar = contentSize.y > viewSize.y;
    l.horizontalBar = contentSize.x > viewSize.x;
    l.dragSize = {std::max(0.0f, viewSize.x - (l.verticalBar ? barSize : 0.0f)),
                  std::max(0.0f, viewSize.y - (l.horizontalBar ? barSize : 0.0f))};
    // A view 100 high over content 250 high scrolls up to 150. Smaller content gives 0, not a
    // negative limit, which std::clamp needs for its upper bound.
    l.maxScroll = {std::max(0.0f, contentSize.x - viewSize.x),
                   std::max(0.0f, contentSize.y - viewSize.y)};
    return l;
}

Vec2 ScrollLayout::Clamp(Vec2 scroll) const {
    return {std::clamp(scroll.x, 0.0f, maxScroll.x), std::clamp(scroll.y, 0.0f, maxScroll.y)};
}

std::optional<Vec2> ScrollDrag::Update(const GuiPointer& pointer, const GuiRect& inner,
                                       Vec2 scroll) {
    startedThisFrame_ = false;
    if (pointer.pressed) {
        const Vec2 p = pointer.position;
        bool inside = p.x >= inner.x && p.x < inner.x + inner.width && p.y >= inner.y &&
                      p.y < inner.y + inner.height;
        phase_ = inside ? Phase::Armed : Phase::Idle;
        grabPointer_ = p;
        return std::nullopt;
    }
    if (!pointer.down) {
        phase_ = Phase::Idle;
        return std::nullopt;
    }
    if (phase_ == Phase::Armed) {
        Vec2 moved = pointer.position - grabPointer_;
        if (glm::dot(moved, moved) < Gui::kDragThreshold * Gui::kDragThreshold) return std::nullopt;
        // Grab the content where it is now, so it does not jump by the threshold.
        phase_ = Phase::Dragging;
        startedThisFrame_ = true;
        grabPointer_ = pointer.position;
        grabScroll_ = scroll;
    }
    if (phase_ != Phase::Dragging) return std::nullopt;
    return grabScroll_ - (pointer.position - grabPointer_);
}

}  // namespace haul
