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
    // Multisampling of the back buffer; dropped when the driver refuses it.
    int msaaSamples = 4;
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

}  // namespace haul
