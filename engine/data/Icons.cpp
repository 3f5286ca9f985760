#include "engine/data/Icons.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/data/DataText.h"
#include "engine/data/IconDrawing.h"

namespace haul {

namespace {

using icon::Colour;
using icon::Drawing;
using icon::DrawingLayer;
using icon::kSize;
using icon::Rgb;
using icon::Shade;
using icon::Shape;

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

// The drawings by kind, in name order (a handful: a list, searched).
using Drawings = std::vector<std::pair<std::string, std::shared_ptr<const Drawing>>>;

Drawings& Current() {
    static Drawings drawings;
    return drawings;
}

}  // namespace

void UseIconDrawings(const std::string& text, const std::string& file) {
    DataText t(text, file);
    DataValue icons = t.Top("icons");
    if (!icons.IsObject()) t.Expected("an object of drawings", icons);
    Drawings read;
    for (const std::string& kind : icons.Keys()) {
        t.Enter(kind);
        if (kind.empty() || kind.find('/') != std::string::npos) t.Fail("not a name for an icon");
        read.emplace_back(kind,
                          std::make_shared<const Drawing>(icon::ReadDrawing(t, icons.Get(kind))));
        t.Leave();
    }
    Current() = std::move(read);
}

std::vector<std::string> IconKinds() {
    std::vector<std::string> kinds;
    for (const auto& [kind, drawing] : Current()) kinds.push_back(kind);
    return kinds;
}

SpritePtr MakeIconSprite(const std::string& name) {
    const std::string prefix = "builtin:icon/";
    if (name.rfind(prefix, 0) != 0) return nullptr;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.size() != slash + 7) return nullptr;
    const std::string kind = rest.substr(0, slash);
    auto found = std::find_if(Current().begin(), Current().end(),
                              [&](const auto& entry) { return entry.first == kind; });
    if (found == Current().end()) return nullptr;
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
