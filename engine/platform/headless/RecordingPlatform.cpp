#include "engine/platform/headless/RecordingPlatform.h"

namespace haul {

void RecordingPlatform::BeginFrame(int frame, TouchState& touch, PlatformEvents& events) {
    size_t pausesBefore = events.pauseChanges.size();
    inner_->BeginFrame(frame, touch, events);
    // A press lands its position with it; any other change of position is a
    // move, with the finger down or not (a hovering mouse moves it too).
    if (touch.pressedThisFrame)
        Report(frame, ScriptEvent::Kind::Down, touch.position);
    else if (touch.position != lastPosition_)
        Report(frame, ScriptEvent::Kind::Move, touch.position);
    if (touch.releasedThisFrame) Report(frame, ScriptEvent::Kind::Up);
    lastPosition_ = touch.position;
    for (size_t i = pausesBefore; i < events.pauseChanges.size(); ++i)
        Report(frame, ScriptEvent::Kind::Pause, {}, events.pauseChanges[i]);
}

void RecordingPlatform::Report(int frame, ScriptEvent::Kind kind, Vec2 position, bool paused) {
    event_.frame = frame;
    event_.kind = kind;
    event_.position = position;
    event_.paused = paused;
    sink_(frame, event_);
}

}  // namespace haul
