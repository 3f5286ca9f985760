#include <gtest/gtest.h>

#include "engine/platform/sdl/SdlPlatform.h"

namespace haul {
namespace {

TEST(MsaaChoice, OffOffscreenAndOnSoftwareUnlessAskedFor) {
    struct Case {
        const char* name;
        int asked;
        bool offscreen;
        int requested;        // samples of the first context tried
        bool dropOnSoftware;  // made again without them on a software rasteriser
    };
    const Case cases[] = {
        {"auto, window", SdlPlatformOptions::kAutoMsaa, false, SdlPlatformOptions::kDefaultMsaa,
         true},
        {"auto, offscreen", SdlPlatformOptions::kAutoMsaa, true, 0, true},
        {"asked 4, offscreen", 4, true, 4, false},
        {"asked 2, window", 2, false, 2, false},
        {"asked none", 0, false, 0, false},
        {"below none", -5, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlPlatformOptions options;
        options.msaaSamples = c.asked;
        options.offscreen = c.offscreen;
        EXPECT_EQ(RequestedMsaaSamples(options), c.requested);
        EXPECT_EQ(DropAutoMsaa(options, true), c.dropOnSoftware);
        EXPECT_FALSE(DropAutoMsaa(options, false));  // a GPU keeps what it was given
    }
}

}  // namespace
}  // namespace haul
