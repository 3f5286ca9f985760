/*
 * Checks text from raw bytes to placed quads: UTF-8 is decoded into code points, these are looked
 * up as baked glyphs, and the glyphs are measured and laid out around an anchor. Most checks
 * compare two results of the same font, such as two sizes or two anchors, so they do not depend on
 * the exact metrics of the font. The last part saves an atlas to a file and loads it again,
 * expecting identical pixels and layout, and expects damaged or mismatched files to be refused.
 * Tests that need no file share the default atlas.
 */
#include <gtest/gtest.h>

#include "engine/render/Font.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace haul {
namespace {

const Font& Regular() {
    return FontAtlas::Default().font(FontStyle::Regular);
}

TEST(Font, Utf8DecodesAndSurvivesBadBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    };
    // The euro sign's bytes E2 82 AC carry the bits 2, 02 and 2C: 0x2000 + 0x80 + 0x2C = 0x20AC.
    // Each byte that cannot be decoded gives one U+FFFD and uses up one byte, so the "a" after a
    // lone C3 survives. Some literals are split in two because a hex escape would otherwise
    // swallow a following "5" or "a" as another digit.
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xE2\x82\xAC"
         "5",
         {0x20AC, '5'}},       // euro sign
        {"\xC3\xA9", {0xE9}},  // e acute
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},                 // not a lead byte
        {"\xE2\x82", {0xFFFD, 0xFFFD}},  // cut short
        {"\xC3"
         "a",
         {0xFFFD, 'a'}},  // missing continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> got;
        // NextCodepoint moves i forward itself, so the loop has no step of its own. It must
        // consume at least one byte even on bad input, or this would never end.
        for (size_t i = 0; i < c.text.size();) got.push_back(NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.codepoints);
    }
}

TEST(Font, MeasureScalesWithSizeAndGlyphWidths) {
    const Font& f = Regular();
    Vec2 small = f.Measure("Haul 120$", 20);
    Vec2 big = f.Measure("Haul 120$", 60);
    EXPECT_GT(small.x, 40.0f);
    // Size 60 is three times 20, and both width and height must scale by the same factor, so no
    // rounding to whole pixels may creep in.
    EXPECT_NEAR(big.x, small.x * 3, 0.01f);
    EXPECT_NEAR(big.y, small.y * 3, 0.01f);
    EXPECT_LT(f.Measure("iiii", 40).x, f.Measure("WWWW", 40).x);
    EXPECT_GT(FontAtlas::Default().font(FontStyle::Bold).Measure("Money", 40).x,
              f.Measure("Money", 40).x);
}

TEST(Font, LinesStackAndTheWidestLineCounts) {
    const Font& f = Regular();
    Vec2 one = f.Measure("short", 30);
    Vec2 two = f.Measure("short\na longer line", 30);
    // A second line adds exactly one line height, and the width is that of the longer line, not
    // the sum of both.
    EXPECT_NEAR(two.y - one.y, f.LineHeight(30), 0.01f);
    EXPECT_NEAR(two.x, f.Measure("a longer line", 30).x, 0.01f);
}

TEST(Font, UnknownCharactersDrawTheStandIn) {
    const Font& f = Regular();
    // The addresses are compared: a code point without a glyph must lead to the very entry used
    // for U+FFFD, not to a similar one.
    EXPECT_EQ(&f.Glyph(0x10FFFF), &f.Glyph(0xFFFD));
    EXPECT_TRUE(f.Glyph(0x10FFFF).visible);
    EXPECT_FALSE(f.Glyph(' ').visible);
}

TEST(Font, EverySymbolBeyondAsciiIsFoundWhateverOrderItWasBakedIn) {
    // The minus sign was baked after the arrows: a lookup that took the
    // bake order for sorted order drew the stand-in for it.
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        const Font* f = &FontAtlas::Default().font(style);
        for (uint32_t cp : {0xA2u, 0xD7u, 0x2013u, 0x20ACu, 0x2190u, 0x2193u, 0x2212u, 0x2714u}) {
            EXPECT_EQ(f->Glyph(cp).codepoint, cp) << std::hex << cp;
        }
    }
}

// Starts inside out, with minimums huge and maximums hugely negative, so the first quad sets all
// four edges. With no quads it stays that way and glyphs is 0.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int glyphs = 0;
};

// Gathers the box around all quads that Layout emits, and on the way checks that each quad covers
// a non-empty area of the atlas with u and v increasing.
Bounds LayoutBounds(std::string_view text, Vec2 at, float size, TextAnchor anchor) {
    Bounds b;
    Regular().Layout(text, at, size, anchor, [&](const GlyphQuad& q) {
        b.x0 = std::min(b.x0, q.x0);
        b.y0 = std::min(b.y0, q.y0);
        b.x1 = std::max(b.x1, q.x1);
        b.y1 = std::max(b.y1, q.y1);
        EXPECT_LT(q.u0, q.u1);
        EXPECT_LT(q.v0, q.v1);
        ++b.glyphs;
    });
    return b;
}

TEST(Font, AnchorsPlaceTheBlockAroundThePoint) {
    const Vec2 at{300, 200};
    const float size = 50;
    Vec2 box = Regular().Measure("Load it", size);
    Bounds upperLeft = LayoutBounds("Load it", at, size, TextAnchor::UpperLeft);
    Bounds centre = LayoutBounds("Load it", at, size, TextAnchor::MiddleCenter);
    Bounds lowerRight = LayoutBounds("Load it", at, size, TextAnchor::LowerRight);
    EXPECT_EQ(upperLeft.glyphs, 6);  // the space draws nothing
    // Glyph quads carry the distance-field margin, a few pixels past the ink.
    const float margin = 8;
    EXPECT_NEAR(upperLeft.x0, at.x, margin);
    EXPECT_GT(upperLeft.y0, at.y - margin);
    EXPECT_NEAR((centre.x0 + centre.x1) / 2, at.x, 2.0f);
    EXPECT_NEAR(centre.x1 - centre.x0, upperLeft.x1 - upperLeft.x0, 0.01f);
    // Both layouts carry the same margin, so it cancels out in the difference and the shift can be
    // checked to 0.01, where the absolute positions above allow 8 pixels. Centring moves the block
    // left by half its measured width; the lower right anchor moves it up by its full height.
    EXPECT_NEAR(upperLeft.x0 - centre.x0, box.x / 2, 0.01f);
    EXPECT_NEAR(lowerRight.x1, at.x, margin);
    EXPECT_LT(lowerRight.y1, at.y + margin);
    EXPECT_NEAR(upperLeft.y0 - lowerRight.y0, box.y, 0.01f);
}

TEST(Font, AtlasHoldsDistanceFieldPixels) {
    const FontAtlas& atlas = FontAtlas::Default();
    // One value per pixel. This is asserted first because the lookups below index the array by row
    // and column.
    ASSERT_EQ(atlas.pixels().size(), static_cast<size_t>(atlas.width()) * atlas.height());
    const BakedGlyph& o = Regular().Glyph('O');
    // The middle of the O's stroke is inside (above 0.5), its hole outside.
    auto at = [&](float u, float v) {
        int x = static_cast<int>(u * atlas.width()), y = static_cast<int>(v * atlas.height());
        return atlas.pixels()[static_cast<size_t>(y) * atlas.width() + x];
    };
    float um = (o.u0 + o.u1) / 2, vm = (o.v0 + o.v1) / 2;
    EXPECT_LT(at(um, vm), 128);
    EXPECT_EQ(at(o.u0, o.v0), 0);  // the margin's corner is far outside
    int inside = 0;
    // Walks the glyph's middle row one pixel at a time; each comparison adds 0 or 1 to the count.
    for (float u = o.u0; u < o.u1; u += 1.0f / atlas.width()) inside += at(u, vm) > 128;
    EXPECT_GT(inside, 4);  // crossing both strokes
}

}  // namespace
}  // namespace haul

namespace haul {
namespace {

// The process id in the name keeps test processes running at the same time off each other's file.
// Tests in one process share the name, so each removes the file afterwards; removing one that does
// not exist is no error.
class FontAtlasFile : public ::testing::Test {
  protected:
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("haul_atlas_" + std::to_string(::getpid()) + ".atlas");
    void TearDown() override { std::filesystem::remove(path_); }
};

TEST_F(FontAtlasFile, ReadsBackTheSameAtlasAndMetrics) {
    // Baked here directly, so that the comparison with the default atlas at the end has an
    // independent side.
    FontAtlas baked(HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD);
    ASSERT_TRUE(baked.Save(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
    std::optional<FontAtlas> loaded =
        FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), baked.width());
    EXPECT_EQ(loaded->height(), baked.height());
    EXPECT_EQ(loaded->pixels(), baked.pixels());
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        const Font &a = baked.font(style), &b = loaded->font(style);
        // Kerning ("AV"), a symbol past ASCII, the stand-in for a missing one, two lines.
        for (const char* text : {"AVATAR Haul", "\xE2\x82\xAC 5", "\xE4\xB8\xAD", "a\nbc"})
            EXPECT_EQ(a.Measure(text, 33), b.Measure(text, 33)) << text;
        EXPECT_EQ(a.LineHeight(40), b.LineHeight(40));
        std::vector<float> quadsA, quadsB;
        a.Layout("Load: 340", {5, 7}, 20, TextAnchor::MiddleCenter, [&](const GlyphQuad& q) {
            // One x, y, u and v per quad is enough to notice a shifted glyph or a wrong atlas
            // spot, and comparing the vectors also checks the number and order of the quads.
            quadsA.insert(quadsA.end(), {q.x0, q.y1, q.u0, q.v1});
        });
        b.Layout("Load: 340", {5, 7}, 20, TextAnchor::MiddleCenter, [&](const GlyphQuad& q) {
            quadsB.insert(quadsB.end(), {q.x0, q.y1, q.u0, q.v1});
        });
        EXPECT_EQ(quadsA, quadsB);
    }
    // The default atlas is the build's file or a fresh bake: the same either way.
    EXPECT_EQ(FontAtlas::Default().pixels(), baked.pixels());
}

TEST_F(FontAtlasFile, RefusesMissingDamagedAndStaleFiles) {
    // Nothing has been saved yet, so the path names no file.
    EXPECT_FALSE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
    EXPECT_FALSE(FontAtlas::LoadShipped(path_.string()));
    ASSERT_TRUE(FontAtlas::Default().Save(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
    // Baked from other font files (here: the two swapped, of other sizes);
    // an atlas shipped without its fonts cannot tell and is taken.
    EXPECT_FALSE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT_BOLD, HAUL_TEST_FONT));
    std::optional<FontAtlas> shipped = FontAtlas::LoadShipped(path_.string());
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->pixels(), FontAtlas::Default().pixels());
    EXPECT_EQ(shipped->font(FontStyle::Bold).Measure("Haul", 20),
              FontAtlas::Default().font(FontStyle::Bold).Measure("Haul", 20));
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto write = [&](const std::string& b) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next load reads it.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << b;
    };
    // Cut short anywhere, or with bytes after the end.
    for (size_t keep : {size_t{4}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
        // The cuts range from the first few bytes to a file lacking only its last byte.
        write(bytes.substr(0, keep));
        EXPECT_FALSE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD)) << keep;
        EXPECT_FALSE(FontAtlas::LoadShipped(path_.string())) << keep;
    }
    write(bytes + "x");
    EXPECT_FALSE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
    EXPECT_FALSE(FontAtlas::LoadShipped(path_.string()));
    // Another format.
    std::string other = bytes;
    // One byte near the start changes and the length stays the same, so the refusal cannot come
    // from a size check.
    other[7] = '9';
    write(other);
    EXPECT_FALSE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
    EXPECT_FALSE(FontAtlas::LoadShipped(path_.string()));
    // With the original bytes back the file loads again, which shows that the refusals came from
    // the edits and not from the way the test writes the file.
    write(bytes);
    EXPECT_TRUE(FontAtlas::Load(path_.string(), HAUL_TEST_FONT, HAUL_TEST_FONT_BOLD));
}

}  // namespace
}  // namespace haul
