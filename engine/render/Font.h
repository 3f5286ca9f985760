#pragma once
// Text without GL: DejaVu Sans baked once into a signed-distance atlas, glyph
// metrics, kerning, measurement and layout into pixel quads. The renderer
// uploads the atlas; the UI measures text with the same numbers headless.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mipmaps.h"

namespace haul {

enum class FontStyle { Regular, Bold };

// Where the given point sits on the text block.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// One glyph on screen: pixel corners (top-left origin) and atlas coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

struct BakedGlyph {
    uint32_t codepoint = 0;
    float advance = 0;                     // at the bake size
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box around the pen on the baseline, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool visible = false;  // false for spaces
};

// Next code point of UTF-8 text from byte `i` (advanced past it); malformed
// bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

class Font {
  public:
    // Sizes are the em size in pixels.
    static constexpr float kBakeSize = 40.0f;

    float Ascent(float size) const { return ascent_ * size / kBakeSize; }
    float Descent(float size) const { return descent_ * size / kBakeSize; }  // negative
    float LineHeight(float size) const { return lineHeight_ * size / kBakeSize; }

    // The glyph for a code point, or the stand-in for one the font lacks.
    const BakedGlyph& Glyph(uint32_t codepoint) const;
    // Extra advance between two glyphs at the bake size.
    float Kerning(const BakedGlyph& left, const BakedGlyph& right) const;

    float LineWidth(std::string_view line, float size) const;
    // Widest line and the height of all lines ('\n' breaks lines).
    Vec2 Measure(std::string_view text, float size) const;

    // Calls emit(const GlyphQuad&) for every visible glyph, in text order.
    template <class Emit>
    void Layout(std::string_view text, Vec2 at, float size, TextAnchor anchor, Emit&& emit) const;

  private:
    friend class FontAtlas;
    int IndexOf(uint32_t codepoint) const;

    std::vector<BakedGlyph> glyphs_;
    int ascii_[128];                          // glyph index per ASCII code, -1 if none
    std::vector<uint32_t> sortedCodepoints_;  // the rest, with their indices
    std::vector<int> sortedIndices_;
    std::vector<uint32_t> kernKeys_;  // (left << 16 | right) glyph indices, sorted
    std::vector<float> kernValues_;
    int fallback_ = 0;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

// Both faces in one single-channel atlas: a distance field where 0.5 is the
// glyph's edge.
class FontAtlas {
  public:
    // Bakes the two faces. Throws std::runtime_error naming a font file that
    // cannot be read.
    FontAtlas(const std::string& regularPath, const std::string& boldPath);
    // DejaVu Sans and DejaVu Sans Bold: the atlas the build baked (see Save)
    // when it is there and was baked from the same font files, else baked now.
    static const FontAtlas& Default();
    // The default atlas's smaller levels for a mipmapped texture (Mipmaps.h),
    // made on the first call, from whichever thread makes it.
    static const std::vector<ImageLevel>& DefaultSmallerLevels();

    // Writes the atlas and every metric to a file that Load reads back, with
    // the sizes of the font files it was baked from; false when it cannot.
    bool Save(const std::string& path, const std::string& regularPath,
              const std::string& boldPath) const;
    // The atlas of a Save, or nothing when the file is missing, damaged, of
    // another format, or baked from font files of other sizes than these.
    static std::optional<FontAtlas> Load(const std::string& path, const std::string& regularPath,
                                         const std::string& boldPath);
    // The atlas of a Save shipped without its font files (the browser build
    // packages the atlas alone): the same checks as Load except the font
    // files' sizes, which it cannot see.
    static std::optional<FontAtlas> LoadShipped(const std::string& path);

    const Font& font(FontStyle style) const { return style == FontStyle::Bold ? bold_ : regular_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

  private:
    FontAtlas() = default;
    // Load, comparing the font files' sizes only when their paths are given.
    static std::optional<FontAtlas> Read(const std::string& path, const std::string* regularPath,
                                         const std::string* boldPath);

    Font regular_, bold_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

template <class Emit>
void Font::Layout(std::string_view text, Vec2 at, float size, TextAnchor anchor,
                  Emit&& emit) const {
    int column = static_cast<int>(anchor) % 3;  // left, centre, right
    int row = static_cast<int>(anchor) / 3;     // upper, middle, lower
    float scale = size / kBakeSize;
    float blockHeight = Measure(text, size).y;
    float top = at.y - (row == 0 ? 0.0f : row == 1 ? blockHeight * 0.5f : blockHeight);
    float baseline = top + Ascent(size);
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        float width = LineWidth(line, size);
        float pen = at.x - (column == 0 ? 0.0f : column == 1 ? width * 0.5f : width);
        const BakedGlyph* previous = nullptr;
        for (size_t i = 0; i < line.size();) {
            const BakedGlyph& g = Glyph(NextCodepoint(line, i));
            if (previous) pen += Kerning(*previous, g) * scale;
            if (g.visible)
                emit(GlyphQuad{pen + g.x0 * scale, baseline + g.y0 * scale, pen + g.x1 * scale,
                               baseline + g.y1 * scale, g.u0, g.v0, g.u1, g.v1});
            pen += g.advance * scale;
            previous = &g;
        }
        baseline += LineHeight(size);
        lineStart = lineEnd + 1;
    }
}

}  // namespace haul
