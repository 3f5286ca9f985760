#include "engine/data/IconDrawing.h"

#include <algorithm>
#include <cmath>

namespace haul::icon {

Rgb Shade(Rgb c, float k) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
            std::clamp(c.b * k, 0.0f, 1.0f)};
}

namespace {

// The length of (x, y), rounded once from double as the library's hypot does,
// without the library call's care for huge values (a picture's are small).
float Length(float x, float y) {
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// Distance to a rounded box centred at (cx, cy) with half sizes (hx, hy).
float BoxDistance(float x, float y, float cx, float cy, float hx, float hy, float r) {
    float px = std::abs(x - cx) - (hx - r);
    float py = std::abs(y - cy) - (hy - r);
    return Length(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
}

float CircleDistance(float x, float y, float cx, float cy, float r) {
    return Length(x - cx, y - cy) - r;
}

// Distance to the segment from (ax, ay) to (bx, by), less half its width.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Length(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
}

}  // namespace

float Shape::Distance(float x, float y) const {
    switch (kind) {
        case Kind::Box:
            return BoxDistance(x, y, p[0], p[1], p[2], p[3], p[4]);
        case Kind::Circle:
            return CircleDistance(x, y, p[0], p[1], p[2]);
        case Kind::Segment:
            return SegmentDistance(x, y, p[0], p[1], p[2], p[3], p[4]);
        case Kind::StripeX:
            return std::abs(x - p[0]) - p[2];
        case Kind::StripeY:
            return std::abs(y - p[1]) - p[2];
        case Kind::StripeDiagonal:
            return std::abs((x - p[0]) - (y - p[1])) * 0.7071f - p[2];
        case Kind::Union: {
            float d = parts[0]->Distance(x, y);
            for (size_t i = 1; i < parts.size(); ++i) d = std::min(d, parts[i]->Distance(x, y));
            return d;
        }
        case Kind::Intersection: {
            float d = parts[0]->Distance(x, y);
            for (size_t i = 1; i < parts.size(); ++i) d = std::max(d, parts[i]->Distance(x, y));
            return d;
        }
        case Kind::Difference:
            return std::max(parts[0]->Distance(x, y), -parts[1]->Distance(x, y));
        case Kind::Grow:
            return parts[0]->Distance(x, y) - p[0];
        case Kind::Ring:
            return std::abs(parts[0]->Distance(x, y)) - p[0];
        case Kind::Clip:
            return parts[0]->Distance(x, y) + std::max(0.0f, parts[1]->Distance(x, y));
    }
    return 0;
}

Rgb Colour::At(Rgb c, float x, float y) const {
    if (!lit) return c;
    float d = ((x - light[0]) * -0.5f + (y - light[1]) * -0.8f) / light[2];
    return Shade(c, 1.0f + 0.25f * std::clamp(d, -1.0f, 1.0f));
}

}  // namespace haul::icon
