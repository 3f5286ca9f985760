/*
 * Turns the JSON value of one drawing into the Shape trees and colours the painter walks, refusing
 * bad input with a message that names the field. Read takes the layers in order; ReadShape calls
 * itself for nested shapes, and a "use" goes through Use to Named, which reads a named shape once
 * and shares the result. DataText carries the path of the field being read, so Enter and Leave
 * must pair up on the normal way out. ReadDrawing makes a new reader per call, so the names in
 * "shapes" belong to one drawing alone.
 */
#include "engine/data/IconDrawing.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace haul::icon {

namespace {

// Coordinates and sizes reach a little past the picture; a larger number is a slip.
constexpr double kReach = 4 * kSize;
// A macro and not a constant, because only string literals join their neighbours at compile time;
// both messages below then list the same kinds. A kind added to ReadShape has to be added here
// too.
#define HAUL_SHAPE_KINDS \
    "box, circle, segment, stripe, union, intersection, difference, grow, ring, clip, use"
constexpr const char* kShapeExpected = "a shape: an object of one of " HAUL_SHAPE_KINDS;
// Starts with the closing quote because it is appended right after the key: the key blob gives:
// unknown shape "blob" (expected one of box, circle, ...).
constexpr const char* kShapeUnknown = "\" (expected one of " HAUL_SHAPE_KINDS ")";
#undef HAUL_SHAPE_KINDS

class DrawingReader {
  public:
    explicit DrawingReader(DataText& text) : t_(text) {}

    Drawing Read(const DataValue& v) {
        t_.Members(v, {"shapes", "layers"});
        named_.clear();
        drawingPath_ = t_.path();
        // Checked before any layer is read, since Use and Named look names up in "shapes". When it
        // is absent, Get gives a null value without keys, and the drawing simply has no named
        // shapes.
        if (v.Has("shapes") && !v.Get("shapes").IsObject()) {
            t_.Enter("shapes");
            t_.Expected("an object of named shapes", v.Get("shapes"));
        }
        DataValue layers = t_.Need(v, "layers");
        t_.Enter("layers");
        if (!layers.IsArray() || layers.Size() == 0) t_.Expected("a list of layers", layers);
        Drawing d;
        for (size_t i = 0; i < layers.Size(); ++i) {
            t_.Enter(i);
            DataValue layer = layers.At(i);
            t_.Members(layer, {"shape", "colour"});
            DrawingLayer out;
            t_.Enter("shape");
            out.shape = ReadShape(t_.Need(layer, "shape"), v);
            t_.Leave();
            t_.Enter("colour");
            out.colour = ReadColour(t_.Need(layer, "colour"));
            t_.Leave();
            // List order is kept because PaintLayers composites from the first layer up: the first
            // is the bottom one.
            d.push_back(std::move(out));
            t_.Leave();
        }
        t_.Leave();
        // A named shape no layer uses is checked all the same.
        for (const std::string& name : v.Get("shapes").Keys()) Named(name, v);
        return d;
    }

  private:
    // A shape of the drawing's "shapes", read once, its messages naming it there.
    ShapePtr Named(const std::string& name, const DataValue& drawing) {
        for (const auto& [known, shape] : named_)
            if (known == name) {
                // A null entry is a shape whose reading is still under way further up the stack:
                // with "a" defined as {"use": "a"}, the second call for "a" lands here instead of
                // recursing without end.
                if (!shape) t_.Fail("the shape \"" + name + "\" uses itself");
                return shape;
            }
        // Entered before the shape is read, so that a cycle is noticed. The index is kept rather
        // than a reference, because reading nested names appends to named_ and may move its
        // entries.
        named_.emplace_back(name, nullptr);
        const size_t slot = named_.size() - 1;
        // The call may come from deep inside a layer, but messages have to point at the shape's
        // definition, so the path is swapped for the drawing's and put back afterwards.
        std::vector<std::string> path = t_.path();
        t_.SetPath(drawingPath_);
        t_.Enter("shapes");
        t_.Enter(name);
        ShapePtr s = ReadShape(drawing.Get("shapes").Get(name), drawing);
        t_.SetPath(std::move(path));
        return named_[slot].second = s;
    }

    ShapePtr Use(const DataValue& v, const DataValue& drawing) {
        t_.Enter("use");
        if (!v.IsString() || !drawing.Get("shapes").Has(v.AsString()))
            t_.Expected("the name of one of the drawing's shapes", v);
        ShapePtr s = Named(v.AsString(), drawing);
        t_.Leave();
        return s;
    }

    void Point(const DataValue& v, std::string_view key, float* out) {
        std::vector<double> n = t_.Numbers(v, key, 2, -kReach, kReach);
        out[0] = static_cast<float>(n[0]);
        out[1] = static_cast<float>(n[1]);
    }
    float Size(const DataValue& v, std::string_view key, double min = 0) {
        return static_cast<float>(t_.Number(v, key, min, kReach));
    }

    ShapePtr ReadShape(const DataValue& v, const DataValue& drawing) {
        // Exactly one member is required, so that Keys()[0] exists and is the shape's kind.
        if (!v.IsObject() || v.Size() != 1) t_.Expected(kShapeExpected, v);
        const std::string key = v.Keys()[0];
        DataValue a = v.Get(key);
        t_.Enter(key);
        auto s = std::make_shared<Shape>();
        using K = Shape::Kind;
        if (key == "box") {
            t_.Members(a, {"centre", "half", "radius"});
            s->kind = K::Box;
            Point(a, "centre", s->p);
            Point(a, "half", s->p + 2);
            s->p[4] = Size(a, "radius");
            // With half [20, 12] a radius of 12 passes and 13 is refused. As Size asks for at
            // least 0, a negative half size fails this test too.
            if (s->p[4] > std::min(s->p[2], s->p[3])) {
                t_.Enter("radius");
                t_.Fail("the corner's radius is larger than the box's half size");
            }
        } else if (key == "circle") {
            t_.Members(a, {"centre", "radius"});
            s->kind = K::Circle;
            Point(a, "centre", s->p);
            s->p[2] = Size(a, "radius");
        } else if (key == "segment") {
            t_.Members(a, {"from", "to", "halfWidth"});
            s->kind = K::Segment;
            Point(a, "from", s->p);
            Point(a, "to", s->p + 2);
            s->p[4] = Size(a, "halfWidth");
            // Compared after rounding to float, so ends that differ only beyond float precision
            // count as the same point.
            if (s->p[0] == s->p[2] && s->p[1] == s->p[3]) {
                t_.Enter("to");
                t_.Fail("the segment ends where it starts");
            }
        } else if (key == "stripe") {
            t_.Members(a, {"axis", "through", "halfWidth"});
            DataValue axis = t_.Need(a, "axis");
            // An axis that is not a string becomes "", matches no name and is reported by the last
            // branch.
            std::string name = axis.IsString() ? axis.AsString() : "";
            if (name == "x")
                s->kind = K::StripeX;
            else if (name == "y")
                s->kind = K::StripeY;
            else if (name == "diagonal")
                s->kind = K::StripeDiagonal;
            else {
                t_.Enter("axis");
                t_.Expected("\"x\", \"y\" or \"diagonal\"", axis);
            }
            Point(a, "through", s->p);
            s->p[2] = Size(a, "halfWidth");
        } else if (key == "union" || key == "intersection" || key == "difference") {
            s->kind = key == "union"          ? K::Union
                      : key == "intersection" ? K::Intersection
                                              : K::Difference;
            // A difference takes exactly two shapes, and their order counts: the second is cut out
            // of the first.
            const bool pair = s->kind == K::Difference;
            if (!a.IsArray() || a.Size() < 2 || (pair && a.Size() != 2))
                t_.Expected(pair ? "a list of two shapes" : "a list of two or more shapes", a);
            for (size_t i = 0; i < a.Size(); ++i) {
                t_.Enter(i);
                s->parts.push_back(ReadShape(a.At(i), drawing));
                t_.Leave();
            }
        } else if (key == "grow" || key == "ring") {
            const bool grow = key == "grow";
            t_.Members(a, {grow ? "by" : "halfWidth", "shape"});
            s->kind = grow ? K::Grow : K::Ring;
            s->p[0] = grow ? static_cast<float>(t_.Number(a, "by", -kReach, kReach))
                           : Size(a, "halfWidth");
            t_.Enter("shape");
            s->parts.push_back(ReadShape(t_.Need(a, "shape"), drawing));
            t_.Leave();
        } else if (key == "clip") {
            t_.Members(a, {"shape", "to"});
            s->kind = K::Clip;
            for (const char* part : {"shape", "to"}) {
                t_.Enter(part);
                s->parts.push_back(ReadShape(t_.Need(a, part), drawing));
                t_.Leave();
            }
        } else if (key == "use") {
            // Use enters "use" itself, so the key is left first; otherwise the path would hold it
            // twice.
            t_.Leave();
            return Use(a, drawing);
        } else {
            t_.Leave();
            t_.Fail("unknown shape \"" + key + kShapeUnknown);
        }
        t_.Leave();
        return s;
    }

    Colour ReadColour(const DataValue& v) {
        t_.Members(v, {"shade", "rgb", "light"});
        Colour c;
        if (v.Has("shade") && v.Has("rgb")) t_.Fail("give \"shade\" or \"rgb\", not both");
        // With "rgb" given this is the fallback 1 and has no effect, as MakeIconSprite takes rgb
        // whenever own is set.
        c.shade = static_cast<float>(t_.Number(v, "shade", 0, 4, 1));
        if (v.Has("rgb")) {
            std::vector<double> n = t_.Numbers(v, "rgb", 3, 0, 1);
            c.own = true;
            c.rgb = {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
        }
        if (v.Has("light")) {
            DataValue light = v.Get("light");
            t_.Enter("light");
            t_.Members(light, {"centre", "radius"});
            c.lit = true;
            Point(light, "centre", c.light);
            c.light[2] = static_cast<float>(t_.Number(light, "radius", 1, kReach));
            t_.Leave();
        }
        return c;
    }

    DataText& t_;
    // The named shapes read so far (null while one is being read).
    std::vector<std::pair<std::string, ShapePtr>> named_;
    std::vector<std::string> drawingPath_;
};

}  // namespace

Drawing ReadDrawing(DataText& text, const DataValue& v) {
    return DrawingReader(text).Read(v);
}

}  // namespace haul::icon
