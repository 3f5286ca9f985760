#pragma once
// The primary touch turned into the one pointer the GUI reads, a state per
// frame. The GUI sees a press or a release only as a change between two of
// its frames, so a touch that goes down and up within one engine frame is
// spread over two GUI frames instead of being lost.
#include <array>
#include <cstddef>

#include "engine/core/Platform.h"

namespace haul {

struct GuiPointer {
    bool down = false;
    // Over the screen: while down, and on the frame of its release (so the
    // release lands on what it was pressed on); a lifted finger hovers nothing.
    bool present = false;
    bool pressed = false;   // went down on this frame
    bool released = false;  // went up on this frame
    Vec2 position{0, 0};
};

class GuiPointerFeed {
  public:
    GuiPointer Next(const TouchState& touch);

  private:
    struct Step {
        bool down;
        bool present;
        Vec2 position;
    };
    void Push(Step step);
    Step Pop();

    static constexpr size_t kCapacity = 8;
    std::array<Step, kCapacity> queue_{};
    size_t count_ = 0;
    bool shownDown_ = false;
    Vec2 lastPosition_{0, 0};
};

}  // namespace haul
