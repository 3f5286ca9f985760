/*
 * Picks the shading tier, from the caller's wish or else from the GL context, and maps it to a
 * shadow map size and a name.
 */
#include "engine/render/RenderQuality.h"

#include "engine/gl/GlFunctions.h"

namespace haul {

namespace {
// GLES 3.0 promises 2048; GPUs that stop below 4096 are the entry-level ones.
constexpr int kSmallGpuTextureSize = 4096;
}  // namespace

RenderQuality AutoRenderQuality(bool software, int maxTextureSize) {
    if (software) return RenderQuality::Low;
    // A size of zero or less counts as unknown, not small, and falls through to High; 2048 gives
    // Low and 4096 gives High.
    if (maxTextureSize > 0 && maxTextureSize < kSmallGpuTextureSize) return RenderQuality::Low;
    return RenderQuality::High;
}

RenderQuality ChooseRenderQuality(std::optional<RenderQuality> asked) {
    if (asked) return *asked;
    const GlContextInfo& context = GlContext();
    return AutoRenderQuality(context.software, context.maxTextureSize);
}

int ShadowMapSize(RenderQuality quality) {
    return quality == RenderQuality::High ? 1024 : 512;
}

const char* RenderQualityName(RenderQuality quality) {
    return quality == RenderQuality::High ? "high" : "low";
}

// The match is case-sensitive, and `out` keeps its value when the result is false.
bool RenderQualityFromName(std::string_view name, RenderQuality& out) {
    if (name == "low") {
        out = RenderQuality::Low;
        return true;
    }
    if (name == "high") {
        out = RenderQuality::High;
        return true;
    }
    return false;
}

}  // namespace haul
