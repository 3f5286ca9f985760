#pragma once
// The parts of a scroll view that are plain arithmetic: which scrollbars it
// shows, how far it scrolls, and dragging its content with a finger.
#include <optional>

#include "engine/core/Math.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiPointer.h"

namespace haul {

struct ScrollLayout {
    bool horizontalBar = false;
    bool verticalBar = false;
    // The view less the strips its bars take presses in: where a finger
    // drags the content. The bars lie over the content, so the content
    // shows through the whole view either way.
    Vec2 dragSize{0, 0};
    Vec2 maxScroll{0, 0};

    // A bar for each axis the content overflows; at the far end the
    // content's edge meets the view's edge.
    static ScrollLayout For(Vec2 viewSize, Vec2 contentSize, float barSize);
    Vec2 Clamp(Vec2 scroll) const;
};

// Press inside the view, move past the threshold, and the content follows
// the finger until it lifts.
class ScrollDrag {
  public:
    // The scroll position the finger asks for this frame, while dragging.
    std::optional<Vec2> Update(const GuiPointer& pointer, const GuiRect& inner, Vec2 scroll);
    bool dragging() const { return phase_ == Phase::Dragging; }
    bool startedThisFrame() const { return startedThisFrame_; }

  private:
    enum class Phase { Idle, Armed, Dragging };
    Phase phase_ = Phase::Idle;
    bool startedThisFrame_ = false;
    Vec2 grabPointer_{0, 0};
    Vec2 grabScroll_{0, 0};
};

}  // namespace haul
