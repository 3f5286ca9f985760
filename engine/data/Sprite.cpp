/*
 * Makes the pictures that UI images draw and keeps each in one process-wide cache, so repeated
 * requests share a sprite. LoadSprite sends "builtin:" names to BuiltinSprite, which draws a shape
 * at once or asks MakeIconSprite; other names are read from disk, checked and decoded to RGBA. A
 * sprite may still hold a paint function instead of pixels, which Pixels() runs once and
 * PaintWaitingSprites runs ahead of need.
 */
#include "engine/data/Sprite.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/data/Icons.h"

namespace haul {

namespace {
// 32 MiB, which also keeps the byte count within the int that stb_image takes.
constexpr size_t kMaxPictureFileBytes = size_t{32} << 20;
constexpr int kMaxPictureSide = 4096;

// Built-in sprites are keyed by name, files by full path; entries are never removed here.
std::map<std::string, SpritePtr>& Cache() {
    static std::map<std::string, SpritePtr> cache;
    return cache;
}

// A white shape with soft, anti-aliased edges; colour comes from the Image.
SpritePtr MakeShape(const std::string& name, int size, float radius, int border) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = s->height = size;
    s->border = border;
    s->rgba.resize(static_cast<size_t>(size * size * 4));
    float half = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Signed distance to a rounded square of the given corner radius.
            float px = std::abs(x + 0.5f - half) - (half - radius);
            float py = std::abs(y + 0.5f - half) - (half - radius);
            float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) +
                            std::min(std::max(px, py), 0.0f) - radius;
            // Coverage falls from 1 to 0 over one pixel across the edge. For size 96 and radius
            // 28, the middle of the left side has px 27.5 and outside -0.5, so alpha 1; the corner
            // pixel has outside about 10.9, so alpha 0.
            float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
            unsigned char* p = &s->rgba[static_cast<size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(alpha * 255.0f + 0.5f);
        }
    }
    return s;
}
}  // namespace

const std::vector<unsigned char>& Sprite::Pixels() const {
    if (paint) {
        // Cleared before drawing, so the painter runs at most once, even if it throws.
        auto draw = std::move(paint);
        paint = nullptr;
        draw(rgba);
    }
    return rgba;
}

SpritePtr BuiltinSprite(const std::string& name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    SpritePtr s;
    if (name == "builtin:white")
        s = MakeShape(name, 8, 0.0f, 0);
    else if (name == "builtin:rounded")
        s = MakeShape(name, 96, 28.0f, 32);
    else if (name == "builtin:circle")
        s = MakeShape(name, 128, 64.0f, 0);
    else
        s = MakeIconSprite(name);
    // An unknown name stays uncached and returns null, which LoadSprite turns into an error.
    if (s) cache[name] = s;
    return s;
}

void PaintWaitingSprites() {
    for (const auto& [name, sprite] : Cache()) sprite->Pixels();
}

SpritePtr LoadSprite(const std::string& name, const std::string& fullPath) {
    if (name.rfind("builtin:", 0) == 0) {
        SpritePtr s = BuiltinSprite(name);
        if (!s) throw DataError("unknown built-in sprite '" + name + "'");
        return s;
    }
    auto& cache = Cache();
    // A second name for the same path gets the first sprite, with its first name.
    if (auto it = cache.find(fullPath); it != cache.end()) return it->second;
    // Read as bytes first: a FIFO or a folder named as a picture is refused,
    // never waited on.
    std::string bytes;
    FileReadResult read = ReadRegularFile(fullPath, bytes, kMaxPictureFileBytes);
    if (!read.ok()) throw DataError(fullPath + ": cannot read the picture: it " + read.problem);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    // The header's size decides the allocation, so it is checked before decoding.
    if (stbi_info_from_memory(data, size, &w, &h, &n) &&
        (w > kMaxPictureSide || h > kMaxPictureSide))
        throw DataError(fullPath + ": the picture is " + std::to_string(w) + "x" +
                        std::to_string(h) + " pixels; at most " + std::to_string(kMaxPictureSide) +
                        " on a side");
    // The 4 forces RGBA whatever the file holds; n receives the file's own channel count.
    unsigned char* pixels = stbi_load_from_memory(data, size, &w, &h, &n, 4);
    if (!pixels)
        throw DataError(fullPath + ": cannot read the picture (" + stbi_failure_reason() + ")");
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->width = w;
    s->height = h;
    s->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    // Reached only after a full decode, so a failed file is tried again next time.
    cache[fullPath] = s;
    return s;
}

}  // namespace haul
