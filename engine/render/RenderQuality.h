#pragma once
// Two shading tiers of the same look. High: the rim light and fog by the
// distance to the camera and a 1024-texel shadow map. Low: by the depth along
// the view and a 768-texel map, for software rasterisers and small GPUs,
// where every pixel's cost shows.
#include <optional>
#include <string_view>

namespace haul {

enum class RenderQuality { Low, High };

// The tier for a device when none is asked for: low on software rasterisers
// (`software`) and on GPUs too small for large textures, high otherwise.
RenderQuality AutoRenderQuality(bool software, int maxTextureSize);
// `asked` when given, else the automatic choice for the current context.
RenderQuality ChooseRenderQuality(std::optional<RenderQuality> asked);

int ShadowMapSize(RenderQuality quality);
const char* RenderQualityName(RenderQuality quality);
// "low" or "high"; false for anything else.
bool RenderQualityFromName(std::string_view name, RenderQuality& out);

}  // namespace haul
