/*
 * Follows the first pointer that goes down and drops the others until it lifts. BeginFrame must
 * run before the frame's events, because it clears the flags that Down and Up set.
 */
#include "engine/platform/sdl/PrimaryTouch.h"

namespace haul {

void PrimaryTouch::BeginFrame(TouchState& touch) {
    touch.pressedThisFrame = false;
    touch.releasedThisFrame = false;
    downThisFrame_ = false;
    if (releasePending_) {
        releasePending_ = false;
        touch.held = false;
        touch.releasedThisFrame = true;
    }
}

void PrimaryTouch::Down(PointerId pointer, Vec2 position, TouchState& touch) {
    // A press made while a release is held back is dropped too, or that release would end the new
    // touch.
    if (active_ || releasePending_) return;
    active_ = true;
    pointer_ = pointer;
    downThisFrame_ = true;
    touch.held = true;
    touch.pressedThisFrame = true;
    touch.position = position;
}

void PrimaryTouch::Move(PointerId pointer, Vec2 position, TouchState& touch) {
    if (!active_ || !(pointer == pointer_)) return;
    touch.position = position;
}

void PrimaryTouch::Up(PointerId pointer, Vec2 position, TouchState& touch) {
    if (!active_ || !(pointer == pointer_)) return;
    active_ = false;
    touch.position = position;
    // With a press and release both in frame 10, held stays true through 10 and BeginFrame reports
    // the release in 11.
    if (downThisFrame_) {
        releasePending_ = true;
        return;
    }
    touch.held = false;
    touch.releasedThisFrame = true;
}

void PrimaryTouch::Hover(Vec2 position, TouchState& touch) {
    if (active_ || releasePending_) return;
    touch.position = position;
}

}  // namespace haul
