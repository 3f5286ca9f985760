#include "engine/gui/GuiPointer.h"

namespace haul {

void GuiPointerFeed::Push(Step step) {
    // A finger tapping faster than frames run: keep the newest steps.
    if (count_ == kCapacity) Pop();
    queue_[count_++] = step;
}

GuiPointerFeed::Step GuiPointerFeed::Pop() {
    Step front = queue_[0];
    for (size_t i = 1; i < count_; ++i) queue_[i - 1] = queue_[i];
    --count_;
    return front;
}

GuiPointer GuiPointerFeed::Next(const TouchState& touch) {
    const Vec2 p = touch.position;
    if (touch.pressedThisFrame && touch.releasedThisFrame) {
        if (touch.held) {
            // The old touch ended and a new one began.
            Push({false, true, lastPosition_});
            Push({true, true, p});
        } else {
            Push({true, true, p});
            Push({false, true, p});
        }
    } else if (touch.releasedThisFrame) {
        Push({false, true, p});
    } else {
        Push({touch.held, touch.held, p});
    }
    lastPosition_ = p;

    Step shown = Pop();
    if (shown.down == shownDown_) {
        // No change to show: catch up with the newest state of the same kind.
        while (count_ > 0 && queue_[0].down == shown.down) shown = Pop();
    }
    GuiPointer out;
    out.down = shown.down;
    out.present = shown.present;
    out.position = shown.position;
    out.pressed = shown.down && !shownDown_;
    out.released = !shown.down && shownDown_;
    shownDown_ = shown.down;
    return out;
}

}  // namespace haul
