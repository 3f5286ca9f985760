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
    // The low tier's map had 512 texels: on scene 0's road a texel was four
    // pixels of a 540-wide screen and the truck's shadow edge a staircase of
    // dark teeth. The pixels pay the same for one tap into a finer map; only
    // redrawing it costs more, and the drive redraws just the moving casters.
    return quality == RenderQuality::High ? 1024 : 768;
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
