#include "engine/data/Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

// One layer of the picture: its distance field and its colour at a point.
struct Layer {
    std::function<float(float, float)> distance;
    std::function<Rgb(float, float)> colour;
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
                float d = layers[l].distance((tx + 0.5f) * kTile, (ty + 0.5f) * kTile);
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
                float cover = std::clamp(0.5f - layer.distance(fx, fy), 0.0f, 1.0f);
                if (cover <= 0) continue;
                Rgb c = layer.colour(fx, fy);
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

// A soft light from the top left.
std::function<Rgb(float, float)> Lit(Rgb base, float cx, float cy, float radius) {
    return [=](float x, float y) {
        float d = ((x - cx) * -0.5f + (y - cy) * -0.8f) / radius;
        return Shade(base, 1.0f + 0.25f * std::clamp(d, -1.0f, 1.0f));
    };
}

std::function<Rgb(float, float)> Flat(Rgb c) {
    return [=](float, float) { return c; };
}

}  // namespace

SpritePtr MakeIconSprite(const std::string& name) {
    const std::string prefix = "builtin:icon/";
    if (name.rfind(prefix, 0) != 0) return nullptr;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.size() != slash + 7) return nullptr;
    std::string kind = rest.substr(0, slash);
    std::string hex = rest.substr(slash + 1);
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return nullptr;
    auto byte = [&](size_t i) {
        return static_cast<float>(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255.0f;
    };
    Rgb base{byte(0), byte(2), byte(4)};
    Rgb dark = Shade(base, 0.62f);
    Rgb outline = Shade(base, 0.42f);
    const float c = kSize * 0.5f;
    std::vector<Layer> layers;
    auto add = [&](std::function<float(float, float)> d, std::function<Rgb(float, float)> col) {
        layers.push_back({std::move(d), std::move(col)});
    };

    if (kind == "crate") {
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 46, 46, 8); }, Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 40, 40, 5); },
            Lit(base, c, c, 40));
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 28, 28, 2); },
            Lit(Shade(base, 0.85f), c, c, 28));
        // Diagonal plank.
        add(
            [=](float x, float y) {
                return std::abs((x - c) - (y - c)) * 0.7071f - 6.0f +
                       std::max(0.0f, BoxDistance(x, y, c, c, 28, 28, 2));
            },
            Flat(dark));
    } else if (kind == "barrel") {
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 36, 50, 16); }, Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 31, 45, 13); },
            Lit(base, c, c, 36));
        for (float band : {-24.0f, 24.0f})
            add(
                [=](float x, float y) {
                    return std::max(std::abs(y - (c + band)) - 4.0f,
                                    BoxDistance(x, y, c, c, 31, 45, 13));
                },
                Flat(dark));
    } else if (kind == "ball") {
        add([=](float x, float y) { return CircleDistance(x, y, c, c, 48); }, Flat(outline));
        add([=](float x, float y) { return CircleDistance(x, y, c, c, 43); }, Lit(base, c, c, 43));
        add(
            [=](float x, float y) {
                return std::max(std::abs(x - c) - 7.0f, CircleDistance(x, y, c, c, 43));
            },
            Flat(Rgb{1, 1, 1}));
        add([=](float x, float y) { return CircleDistance(x, y, c - 16, c - 18, 8); },
            Flat(Rgb{1, 1, 1}));
    } else if (kind == "tank") {
        add([=](float x, float y) { return BoxDistance(x, y, c, c + 4, 28, 48, 26); },
            Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c + 4, 23, 43, 22); },
            Lit(base, c, c, 28));
        add([=](float x, float y) { return BoxDistance(x, y, c, c - 48, 10, 8, 3); },
            Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c + 4, 23, 6, 2); },
            Flat(Rgb{0.95f, 0.95f, 0.9f}));
    } else if (kind == "fridge") {
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 32, 52, 8); }, Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c, 27, 47, 6); },
            Lit(base, c, c, 40));
        add(
            [=](float x, float y) {
                return std::max(std::abs(y - (c - 14)) - 2.0f, BoxDistance(x, y, c, c, 27, 47, 6));
            },
            Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c + 16, c - 28, 3, 8, 2); },
            Flat(dark));
        add([=](float x, float y) { return BoxDistance(x, y, c + 16, c + 8, 3, 12, 2); },
            Flat(dark));
    } else if (kind == "tv") {
        add([=](float x, float y) { return BoxDistance(x, y, c, c - 4, 54, 38, 8); },
            Flat(outline));
        add([=](float x, float y) { return BoxDistance(x, y, c, c - 4, 49, 33, 6); },
            Lit(base, c, c, 50));
        add([=](float x, float y) { return BoxDistance(x, y, c, c - 4, 40, 25, 3); },
            Lit(Rgb{0.16f, 0.22f, 0.32f}, c, c, 40));
        add([=](float x, float y) { return BoxDistance(x, y, c, c + 42, 20, 5, 2); },
            Flat(outline));
    } else if (kind == "wheel") {
        // A steering wheel: rim, three spokes, hub, and a mark at the top of
        // the rim so that its turn shows.
        auto wheel = [=](float x, float y, float grow) {
            float rim = std::abs(CircleDistance(x, y, c, c, 46)) - 8 - grow;
            float hub = CircleDistance(x, y, c, c, 14 + grow);
            float spokes = std::min({SegmentDistance(x, y, c, c, c - 44, c + 6, 5 + grow),
                                     SegmentDistance(x, y, c, c, c + 44, c + 6, 5 + grow),
                                     SegmentDistance(x, y, c, c, c, c + 44, 5 + grow)});
            return std::min({rim, hub, spokes});
        };
        add([=](float x, float y) { return wheel(x, y, 3); }, Flat(outline));
        add([=](float x, float y) { return wheel(x, y, 0); }, Lit(base, c, c, 50));
        add([=](float x, float y) { return BoxDistance(x, y, c, c - 46, 6, 9, 2); },
            Flat(Rgb{0.95f, 0.25f, 0.2f}));
    } else if (kind == "letter-d" || kind == "letter-r") {
        // A bold capital on a clear square, in the given colour with an outline.
        std::function<float(float, float)> letter;
        if (kind == "letter-d") {
            letter = [=](float x, float y) {
                float outer = std::min(BoxDistance(x, y, c - 16, c, 16, 44, 1),
                                       BoxDistance(x, y, c, c, 32, 44, 30));
                float inner = std::min(BoxDistance(x, y, c - 8, c, 8, 28, 0.5f),
                                       BoxDistance(x, y, c, c, 16, 28, 14));
                return std::max(outer, -inner);
            };
        } else {
            letter = [=](float x, float y) {
                float stem = BoxDistance(x, y, c - 24, c, 8, 44, 1);
                float outer = std::min(BoxDistance(x, y, c - 12, c - 18, 20, 26, 1),
                                       BoxDistance(x, y, c + 2, c - 18, 28, 26, 22));
                float inner = std::min(BoxDistance(x, y, c - 8, c - 18, 8, 11, 0.5f),
                                       BoxDistance(x, y, c + 2, c - 18, 13, 11, 10));
                float leg = SegmentDistance(x, y, c - 2, c + 4, c + 24, c + 40, 8);
                return std::min({stem, std::max(outer, -inner), leg});
            };
        }
        add([=](float x, float y) { return letter(x, y) - 4; }, Flat(outline));
        add(letter, Flat(base));
    } else {
        return nullptr;
    }
    // Drawn when first shown: the size is known now, the pixels wait.
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = s->height = kSize;
    s->paint = [layers = std::move(layers)](std::vector<unsigned char>& rgba) {
        PaintLayers(layers, rgba);
    };
    return s;
}

}  // namespace haul
