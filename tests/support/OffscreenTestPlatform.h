#pragma once
// An SDL platform on the offscreen (EGL) driver for GL tests; none, with the
// reason, on a machine where no context can be made (the test then skips).
#include <memory>
#include <string>

#include "engine/platform/sdl/SdlPlatform.h"

namespace haul {

// Small, no vsync and no multisampling unless `options` says otherwise.
inline SdlPlatformOptions OffscreenTestOptions(int width, int height) {
    SdlPlatformOptions options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    options.msaaSamples = 0;
    return options;
}

inline std::unique_ptr<Platform> TryOffscreenPlatform(SdlPlatformOptions options,
                                                      std::string& whyNot) {
    options.offscreen = true;
    try {
        return CreateSdlPlatform(options);
    } catch (const PlatformError& e) {
        whyNot = std::string("no GL context can be made here: ") + e.what();
        return nullptr;
    }
}

}  // namespace haul
