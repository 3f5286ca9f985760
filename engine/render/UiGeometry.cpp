/*
 * Cuts one UI rectangle into textured quads, one when plain or up to nine when nine-sliced, from
 * tables of column and row edges, then trims them at the horizontal fill.
 */
#include "engine/render/UiGeometry.h"

#include <algorithm>

namespace haul {

int BuildRectQuads(const UiRect& rect, const UiImage& image, UiQuad out[9]) {
    float fill = std::clamp(image.fill, 0.0f, 1.0f);
    if (rect.width <= 0 || rect.height <= 0 || fill <= 0) return 0;

    float xs[4], ys[4], us[4], vs[4];
    int columns = 1, rows = 1;
    xs[0] = rect.x;
    ys[0] = rect.y;
    us[0] = image.uv.x;
    vs[0] = image.uv.y;
    bool sliced = image.border > 0 && image.textureSize.x > 0 && image.textureSize.y > 0;
    if (sliced) {
        // Borders never take more than half of the rectangle.
        float bx = std::min(image.border * image.borderScale, rect.width * 0.5f);
        float by = std::min(image.border * image.borderScale, rect.height * 0.5f);
        // A 40-pixel-wide texture with a 10-pixel border and u from 0 to 1 gets column edges at u
        // 0, 0.25, 0.75 and 1.
        float bu = image.border / image.textureSize.x * (image.uv.z - image.uv.x);
        float bv = image.border / image.textureSize.y * (image.uv.w - image.uv.y);
        xs[1] = rect.x + bx;
        xs[2] = rect.x + rect.width - bx;
        ys[1] = rect.y + by;
        ys[2] = rect.y + rect.height - by;
        us[1] = image.uv.x + bu;
        us[2] = image.uv.z - bu;
        vs[1] = image.uv.y + bv;
        vs[2] = image.uv.w - bv;
        columns = rows = 3;
    }
    xs[columns] = rect.x + rect.width;
    ys[rows] = rect.y + rect.height;
    us[columns] = image.uv.z;
    vs[rows] = image.uv.w;

    float cut = rect.x + rect.width * fill;
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            UiQuad q{xs[c], ys[r], xs[c + 1], ys[r + 1], us[c], vs[r], us[c + 1], vs[r + 1]};
            // A rectangle no wider than its two borders has a middle column without width, which
            // is dropped here, as are columns starting at or past the cut.
            if (q.x1 <= q.x0 || q.y1 <= q.y0 || q.x0 >= cut) continue;
            // Cutting u in the same proportion as x keeps the picture from squeezing: a quad from
            // 0 to 100 with u from 0 to 1, cut at 50, ends at u 0.5.
            if (q.x1 > cut) {
                q.u1 = q.u0 + (q.u1 - q.u0) * (cut - q.x0) / (q.x1 - q.x0);
                q.x1 = cut;
            }
            out[n++] = q;
        }
    }
    return n;
}

}  // namespace haul
