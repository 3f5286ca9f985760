#include "engine/data/Icons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/data/DataText.h"

namespace haul {

namespace {
constexpr int kSize = 128;

struct Rgb {
    float r, g, b;
};

Rgb Shade(Rgb c, float k) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
            std::clamp(c.b * k, 0.0f, 1.0f)};
}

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

    float Distance(float x, float y) const {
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

    Rgb At(Rgb c, float x, float y) const {
        if (!lit) return c;
        float d = ((x - light[0]) * -0.5f + (y - light[1]) * -0.8f) / light[2];
        return Shade(c, 1.0f + 0.25f * std::clamp(d, -1.0f, 1.0f));
    }
};

struct DrawingLayer {
    ShapePtr shape;
    Colour colour;
};
using Drawing = std::vector<DrawingLayer>;

// One layer of a picture in its colour.
struct Layer {
    const Shape* shape;
    const Colour* colour;
    Rgb rgb;
};

// The layers' distances change at most twice as fast as the point moves (the
// steepest is a sum of two distances). So a tile whose centre lies farther
// outside a layer than this has no pixel the layer covers, and one whose
// centre lies as far inside is wholly covered by it, hiding the layers below.
// Skipping those changes not a single pixel of the picture.
constexpr int kTile = 8;
constexpr int kTiles = kSize / kTile;
constexpr float kSteepestSlope = 2.0f;
// From a tile's centre to its farthest pixel centre, times the slope, plus
// the half pixel over which a layer's edge fades.
const float kTileReach = kSteepestSlope * (kTile * 0.5f - 0.5f) * std::sqrt(2.0f) + 0.5f;

// The layers composited into kSize x kSize pixels.
void PaintLayers(const std::vector<Layer>& layers, std::vector<unsigned char>& rgba) {
    rgba.assign(static_cast<size_t>(kSize * kSize * 4), 0);
    // Which layers reach each tile (most are small parts of the picture), and
    // the topmost that covers it whole.
    std::vector<unsigned char> reaches(layers.size() * kTiles * kTiles);
    std::vector<size_t> bottom(kTiles * kTiles, 0);
    for (size_t l = 0; l < layers.size(); ++l)
        for (int ty = 0; ty < kTiles; ++ty)
            for (int tx = 0; tx < kTiles; ++tx) {
                float d = layers[l].shape->Distance((tx + 0.5f) * kTile, (ty + 0.5f) * kTile);
                const size_t tile = static_cast<size_t>(ty * kTiles + tx);
                reaches[l * kTiles * kTiles + tile] = d < kTileReach;
                if (d <= -kTileReach) bottom[tile] = l;
            }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float r = 0, g = 0, b = 0, a = 0;
            const size_t tile = static_cast<size_t>((y / kTile) * kTiles + x / kTile);
            for (size_t l = bottom[tile]; l < layers.size(); ++l) {
                if (!reaches[l * kTiles * kTiles + tile]) continue;
                const Layer& layer = layers[l];
                float cover = std::clamp(0.5f - layer.shape->Distance(fx, fy), 0.0f, 1.0f);
                if (cover <= 0) continue;
                Rgb c = layer.colour->At(layer.rgb, fx, fy);
                // "over" compositing, premultiplied
                r = c.r * cover + r * (1 - cover);
                g = c.g * cover + g * (1 - cover);
                b = c.b * cover + b * (1 - cover);
                a = cover + a * (1 - cover);
            }
            unsigned char* p = &rgba[static_cast<size_t>((y * kSize + x) * 4)];
            float inv = a > 0 ? 1.0f / a : 0.0f;
            p[0] = static_cast<unsigned char>(std::clamp(r * inv, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<unsigned char>(std::clamp(g * inv, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<unsigned char>(std::clamp(b * inv, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<unsigned char>(a * 255 + 0.5f);
        }
    }
}

// Coordinates and sizes reach a little past the picture; a larger number is a slip.
constexpr double kReach = 4 * kSize;

class DrawingReader {
  public:
    explicit DrawingReader(DataText& text) : t_(text) {}

    Drawing Read(const DataValue& v) {
        t_.Members(v, {"shapes", "layers"});
        named_.clear();
        drawingPath_ = t_.path();
        if (v.Has("shapes") && !v.Get("shapes").IsObject()) {
            t_.Enter("shapes");
            t_.Fail("expected an object of named shapes, found " + v.Get("shapes").Describe());
        }
        DataValue layers = t_.Need(v, "layers");
        t_.Enter("layers");
        if (!layers.IsArray() || layers.Size() == 0)
            t_.Fail("expected a list of layers, found " + layers.Describe());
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
        if (auto it = named_.find(name); it != named_.end()) {
            if (!it->second) t_.Fail("the shape \"" + name + "\" uses itself");
            return it->second;
        }
        named_[name] = nullptr;
        std::vector<std::string> path = t_.path();
        t_.SetPath(drawingPath_);
        t_.Enter("shapes");
        t_.Enter(name);
        ShapePtr s = ReadShape(drawing.Get("shapes").Get(name), drawing);
        t_.SetPath(std::move(path));
        return named_[name] = s;
    }

    ShapePtr Use(const DataValue& v, const DataValue& drawing) {
        t_.Enter("use");
        if (!v.IsString() || !drawing.Get("shapes").Has(v.AsString()))
            t_.Fail("expected the name of one of the drawing's shapes, found " + v.Describe());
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
        if (!v.IsObject() || v.Size() != 1)
            t_.Fail(
                "expected a shape: an object of one of box, circle, segment, stripe, union, "
                "intersection, difference, grow, ring, clip, use; found " +
                v.Describe());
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
            if (s->p[0] == s->p[2] && s->p[1] == s->p[3]) {
                t_.Enter("to");
                t_.Fail("the segment ends where it starts");
            }
        } else if (key == "stripe") {
            t_.Members(a, {"axis", "through", "halfWidth"});
            DataValue axis = t_.Need(a, "axis");
            std::string name = axis.IsString() ? axis.AsString() : "";
            if (name == "x")
                s->kind = K::StripeX;
            else if (name == "y")
                s->kind = K::StripeY;
            else if (name == "diagonal")
                s->kind = K::StripeDiagonal;
            else {
                t_.Enter("axis");
                t_.Fail("expected \"x\", \"y\" or \"diagonal\", found " + axis.Describe());
            }
            Point(a, "through", s->p);
            s->p[2] = Size(a, "halfWidth");
        } else if (key == "union" || key == "intersection" || key == "difference") {
            s->kind = key == "union"          ? K::Union
                      : key == "intersection" ? K::Intersection
                                              : K::Difference;
            const bool pair = s->kind == K::Difference;
            if (!a.IsArray() || a.Size() < 2 || (pair && a.Size() != 2))
                t_.Fail(std::string(pair ? "expected a list of two shapes"
                                         : "expected a list of "
                                           "two or more shapes") +
                        ", found " + a.Describe());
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
            t_.Leave();
            return Use(a, drawing);
        } else {
            t_.Leave();
            t_.Fail("unknown shape \"" + key +
                    "\" (expected one of box, circle, segment, stripe, union, intersection, "
                    "difference, grow, ring, clip, use)");
        }
        t_.Leave();
        return s;
    }

    Colour ReadColour(const DataValue& v) {
        t_.Members(v, {"shade", "rgb", "light"});
        Colour c;
        if (v.Has("shade") && v.Has("rgb")) t_.Fail("give \"shade\" or \"rgb\", not both");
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
    std::map<std::string, ShapePtr> named_;
    std::vector<std::string> drawingPath_;
};

std::map<std::string, std::shared_ptr<const Drawing>>& Drawings() {
    static std::map<std::string, std::shared_ptr<const Drawing>> drawings;
    return drawings;
}

}  // namespace

void UseIconDrawings(const std::string& text, const std::string& file) {
    DataText t(text, file);
    DataValue root = t.root();
    t.Members(root, {"icons"});
    DataValue icons = t.Need(root, "icons");
    t.Enter("icons");
    if (!icons.IsObject()) t.Fail("expected an object of drawings, found " + icons.Describe());
    std::map<std::string, std::shared_ptr<const Drawing>> read;
    DrawingReader reader(t);
    for (const std::string& kind : icons.Keys()) {
        t.Enter(kind);
        if (kind.empty() || kind.find('/') != std::string::npos) t.Fail("not a name for an icon");
        read[kind] = std::make_shared<const Drawing>(reader.Read(icons.Get(kind)));
        t.Leave();
    }
    Drawings() = std::move(read);
}

std::vector<std::string> IconKinds() {
    std::vector<std::string> kinds;
    for (const auto& [kind, drawing] : Drawings()) kinds.push_back(kind);
    return kinds;
}

SpritePtr MakeIconSprite(const std::string& name) {
    const std::string prefix = "builtin:icon/";
    if (name.rfind(prefix, 0) != 0) return nullptr;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.size() != slash + 7) return nullptr;
    auto found = Drawings().find(rest.substr(0, slash));
    if (found == Drawings().end()) return nullptr;
    std::string hex = rest.substr(slash + 1);
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return nullptr;
    auto byte = [&](size_t i) {
        return static_cast<float>(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255.0f;
    };
    const Rgb base{byte(0), byte(2), byte(4)};
    // Drawn when first shown: the size is known now, the pixels wait.
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = s->height = kSize;
    s->paint = [drawing = found->second, base](std::vector<unsigned char>& rgba) {
        std::vector<Layer> layers;
        for (const DrawingLayer& l : *drawing)
            layers.push_back({l.shape.get(), &l.colour,
                              l.colour.own ? l.colour.rgb : Shade(base, l.colour.shade)});
        PaintLayers(layers, rgba);
    };
    return s;
}

}  // namespace haul
