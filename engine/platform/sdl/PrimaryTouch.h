#pragma once
// Turns pointer events (fingers and the left mouse button) into the one
// primary touch the game reads. Knows nothing of SDL so it can be tested alone.
#include <cstdint>

#include "engine/core/Platform.h"

namespace haul {

struct PointerId {
    enum class Source : uint8_t { Finger, Mouse };
    Source source = Source::Finger;
    int64_t id = 0;
    friend bool operator==(const PointerId&, const PointerId&) = default;
};

class PrimaryTouch {
  public:
    // Start of a frame: clears the per-frame flags and lands a release held
    // back from the previous frame.
    void BeginFrame(TouchState& touch);

    // Only the first pointer down becomes the primary touch; others are
    // ignored until it lifts.
    void Down(PointerId pointer, Vec2 position, TouchState& touch);
    void Move(PointerId pointer, Vec2 position, TouchState& touch);
    void Up(PointerId pointer, Vec2 position, TouchState& touch);
    // The mouse moving with no button down still updates the position.
    void Hover(Vec2 position, TouchState& touch);

    bool active() const { return active_; }

  private:
    bool active_ = false;
    PointerId pointer_;
    bool downThisFrame_ = false;
    // A press and release inside one frame: the release shows on the next
    // frame, so every press is seen held for at least one frame.
    bool releasePending_ = false;
};

}  // namespace haul
