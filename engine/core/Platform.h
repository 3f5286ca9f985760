#pragma once
// The one interface between the engine and the machine it runs on. The engine
// core declares what it needs; the backends in engine/platform implement it:
// headless/ (scripted input, no window; recording and replay), sdl/ (window,
// touch, mouse, app lifecycle, GL context; also offscreen with no display)
// and web/ (the browser page's, over sdl/: a hidden page or a lost WebGL
// context is an app pause).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace haul {

// Screen pixels, origin at the top-left corner, y growing downwards.
struct TouchState {
    bool held = false;               // primary touch is down this frame (includes the down frame)
    bool pressedThisFrame = false;   // went down this frame
    bool releasedThisFrame = false;  // went up this frame
    Vec2 position{0, 0};             // latest position of the primary touch
};

// A short buzz of the device's vibration motor: how long, and how hard (0..1)
// where the device can vary it.
struct HapticPulse {
    float seconds = 0.03f;
    float strength = 0.5f;
};

struct PlatformEvents {
    bool quit = false;
    // App pause (true) and resume (false) notifications, in arrival order.
    std::vector<bool> pauseChanges;
    // Keys typed this frame on a keyboard, for the debug build's text fields:
    // the text (UTF-8), and how often Backspace and Enter were pressed. A
    // phone's game types nothing.
    std::string typed;
    int backspaces = 0;
    bool enter = false;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Called once at the start of each frame with the frame number (0-based):
    // updates `touch` for this frame and reports app events.
    virtual void BeginFrame(int frame, TouchState& touch, PlatformEvents& events) = 0;
    // Shows the rendered frame (a no-op without graphics).
    virtual void EndFrame() = 0;

    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Monotonic seconds, for the frame delta when it is not fixed.
    virtual double Now() const = 0;
    // The delta time of the frame just begun when the platform dictates it
    // (a replay plays the recorded ones back); none to use the fixed delta
    // or the clock.
    virtual std::optional<float> FrameDelta() const { return std::nullopt; }
    // True when a GL context is current and the renderer may draw.
    virtual bool HasGraphics() const = 0;
    // True when that context is OpenGL ES 3 (phones, web) rather than desktop
    // GL 3.3 core: it picks the shader dialect.
    virtual bool IsGles() const { return false; }
    // Reads the current back buffer as RGBA rows, top row first. Empty without graphics.
    virtual std::vector<unsigned char> ReadPixels() const { return {}; }
    // Puts text on the system clipboard; false where there is none.
    virtual bool SetClipboardText(const std::string& /*text*/) { return false; }
    // Buzzes the device's vibration motor, where it has one; a platform
    // without one ignores it. Never blocks the frame.
    virtual void Vibrate(const HapticPulse& /*pulse*/) {}
};

}  // namespace haul
