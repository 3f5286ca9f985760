#pragma once
// Synthetic SDL events, queued the way the system would queue them, so tests
// can drive the SDL backend without SDL headers. Needs a live SDL platform.
#include <cstdint>

#include "engine/core/Math.h"

namespace haul::sdl_test {

enum class FingerPhase { Down, Move, Up };
enum class WindowChange { Minimised, Restored, FocusLost, FocusGained };

// `normalised` is the 0..1 window position. `fromMouse`: the copy SDL makes
// of a mouse event when mouse-as-touch is on.
void PushFinger(FingerPhase phase, int64_t fingerId, Vec2 normalised, bool fromMouse = false);
// Left button, window pixels. `fromTouch`: the copy SDL makes of a touch.
void PushMouseButton(bool down, Vec2 position, bool fromTouch = false);
void PushMouseMotion(Vec2 position, bool fromTouch = false);
void PushWindow(WindowChange change);
// Goes through the event watch like the phone's lifecycle events.
void PushApp(bool enteringBackground);
void PushQuit();

}  // namespace haul::sdl_test
