#pragma once
// The quads of one UI rectangle: stretched or nine-sliced images, clipped
// for a horizontal fill. Pure geometry, shared by the renderer and tests.
#include <cstdint>

#include "engine/core/Math.h"

namespace haul {

using TextureId = uint32_t;

// Screen pixels, origin at the top-left corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct UiImage {
    TextureId texture = 0;  // 0: a plain colour
    Vec4 uv{0, 0, 1, 1};    // u0, v0, u1, v1; v = 0 is the top row of the picture
    float fill = 1;         // shown fraction, filled from the left
    // Nine-slice: the picture's edge in texture pixels that keeps its size,
    // drawn at `borderScale` screen pixels per texture pixel.
    float border = 0;
    Vec2 textureSize{0, 0};
    float borderScale = 1;
    // Radians about the rectangle's centre, counter-clockwise on screen.
    float rotation = 0;
};

struct UiQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Fills `out` with up to nine quads and returns how many.
int BuildRectQuads(const UiRect& rect, const UiImage& image, UiQuad out[9]);

}  // namespace haul
