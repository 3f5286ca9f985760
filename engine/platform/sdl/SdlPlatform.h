#pragma once
// The SDL backend: a portrait window with a GL context (or an offscreen EGL
// pbuffer with no display), touch and mouse as the primary touch, app
// pause/resume and quit.
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Platform.h"

namespace haul {

struct SdlPlatformOptions {
    int width = 540;
    int height = 960;
    // No display: SDL's offscreen video driver (an EGL pbuffer).
    bool offscreen = false;
    std::string title = "Haul";
    bool vsync = true;
    // Multisampling of the back buffer: samples per pixel, 0 for none, or
    // kAutoMsaa to let the device and the mode choose (none offscreen and on
    // software rasterisers, where it costs a few milliseconds a frame and tens
    // of megabytes; kDefaultMsaa samples on GPUs). Dropped when the driver
    // refuses it.
    static constexpr int kAutoMsaa = -1;
    static constexpr int kDefaultMsaa = 4;
    int msaaSamples = kAutoMsaa;
    // Skip the desktop core profile (to exercise the phone and web path).
    bool glesOnly = false;
};

// The window or the GL context could not be made; the message says why.
class PlatformError : public std::runtime_error {
  public:
    explicit PlatformError(const std::string& what) : std::runtime_error(what) {}
};

// Throws PlatformError when no window or context can be made.
std::unique_ptr<Platform> CreateSdlPlatform(const SdlPlatformOptions& options);

// The multisampling asked of the first context: `msaaSamples` when given,
// else none offscreen and kDefaultMsaa with a display.
int RequestedMsaaSamples(const SdlPlatformOptions& options);
// Whether a context made with automatic multisampling on the renderer named
// `software` should be made again without it.
bool DropAutoMsaa(const SdlPlatformOptions& options, bool software);

}  // namespace haul
