#pragma once
// The icons' drawings as the painter holds them (engine/data only): shapes,
// each a signed distance (negative inside), and the colours they are filled
// with. Icons.h describes the text they are read from.
#include <memory>
#include <vector>

#include "engine/data/DataText.h"

namespace haul::icon {

constexpr int kSize = 128;

struct Rgb {
    float r, g, b;
};

Rgb Shade(Rgb c, float k);

// A shape of a drawing: a node of primitives and the ways to combine them.
struct Shape {
    enum class Kind {
        Box,
        Circle,
        Segment,
        StripeX,
        StripeY,
        StripeDiagonal,
        Union,
        Intersection,
        Difference,
        Grow,
        Ring,
        Clip
    };
    Kind kind = Kind::Box;
    float p[7] = {};  // the primitive's numbers, or the amount of Grow and Ring
    std::vector<std::shared_ptr<const Shape>> parts;

    float Distance(float x, float y) const;
};
using ShapePtr = std::shared_ptr<const Shape>;

// A layer's colour: a shade of the picture's colour or a colour of its own,
// flat or under a soft light from the top left.
struct Colour {
    bool own = false;
    float shade = 1;
    Rgb rgb{0, 0, 0};
    bool lit = false;
    float light[3] = {};  // centre x, y, radius

    // The colour at (x, y) of a layer whose colour is `c`.
    Rgb At(Rgb c, float x, float y) const;
};

struct DrawingLayer {
    ShapePtr shape;
    Colour colour;
};
using Drawing = std::vector<DrawingLayer>;

// Reads the drawing at `v` ({"shapes", "layers"}); a refusal names the field through `text`.
Drawing ReadDrawing(DataText& text, const DataValue& v);

}  // namespace haul::icon
