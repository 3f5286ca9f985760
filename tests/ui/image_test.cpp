// Image fill, and what an image and a label hand to the renderer.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/UiPainter.h"

namespace haul {
namespace {

using uitest::UiEngine;

// Checks the geometry an image or label would be drawn with, without a renderer. An image's screen
// rect goes through ImageDrawRect and ImageDrawParams into BuildRectQuads, and the tests read the
// corners and texture coordinates of the quads. The image has no RectTransform or canvas, so the
// tests pass in the rect and scale themselves.
class ImageTest : public ::testing::Test {
  protected:
    // The quads the renderer would draw for `image` in `screen`.
    int Quads(const Rect& screen, float pixelScale, UiQuad (&out)[9]) {
        Rect r = ImageDrawRect(*image, screen);
        return BuildRectQuads({r.x, r.y, r.w, r.h}, ImageDrawParams(*image, pixelScale), out);
    }

    UiEngine ui;
    // Uses ui in its initialiser, so it has to be declared after it.
    Image* image = ui.engine->scene().CreateObject("Bar")->AddComponent<Image>();
};

TEST_F(ImageTest, FillAmountIsClampedOnEveryWrite) {
    const std::pair<float, float> cases[] = {{1.4f, 1}, {-0.2f, 0}, {0.35f, 0.35f}, {1, 1}, {0, 0}};
    for (auto [written, read] : cases) {
        image->SetFillAmount(written);
        EXPECT_FLOAT_EQ(image->fillAmount(), read) << written;
    }
}

TEST_F(ImageTest, FilledImageIsCutFromTheLeftAndUnfilledIgnoresTheAmount) {
    UiQuad q[9];
    image->SetFillAmount(0.25f);
    // The count is asserted before q[0] is read, because with no quads the array holds nothing
    // usable.
    ASSERT_EQ(Quads({100, 50, 400, 20}, 1, q), 1);
    EXPECT_FLOAT_EQ(q[0].x1, 500.0f);  // not filled: drawn whole
    image->filled = true;
    ASSERT_EQ(Quads({100, 50, 400, 20}, 1, q), 1);
    // 100 + 0.25 × 400 = 200. The texture is cut at u 0.25 as well, so the picture is cropped and
    // not squeezed.
    EXPECT_FLOAT_EQ(q[0].x1, 200.0f);
    EXPECT_FLOAT_EQ(q[0].u1, 0.25f);
    image->SetFillAmount(-0.2f);
    // -0.2 is clamped to 0, and an empty bar gives no quad at all.
    EXPECT_EQ(Quads({100, 50, 400, 20}, 1, q), 0);
    image->SetFillAmount(1.4f);
    ASSERT_EQ(Quads({100, 50, 400, 20}, 1, q), 1);
    EXPECT_FLOAT_EQ(q[0].x1, 500.0f);
}

TEST_F(ImageTest, RoundedSpriteStretchesInNineSlicesWithCornersAtCanvasScale) {
    image->sprite = BuiltinSprite("builtin:rounded");  // 96 px, border 32
    UiQuad q[9];
    ASSERT_EQ(Quads({0, 0, 400, 100}, 0.5f, q), 9);
    // Corners are 16 screen px at half scale, whatever the rect's size.
    EXPECT_FLOAT_EQ(q[0].x1, 16.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 16.0f);
    // The last quad is the bottom-right corner: 400 - 16 = 384 and 100 - 16 = 84.
    EXPECT_FLOAT_EQ(q[8].x0, 384.0f);
    EXPECT_FLOAT_EQ(q[8].y0, 84.0f);
    // 32 of 96 texture px. The scale changes the corner's size on screen, not its share of the
    // texture.
    EXPECT_FLOAT_EQ(q[0].u1, 1.0f / 3.0f);
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteCentred) {
    image->sprite = BuiltinSprite("builtin:circle");  // square
    image->preserveAspect = true;
    // The square's side is the shorter one, 100, and the spare 200 px is split evenly, so x starts
    // at 100.
    EXPECT_EQ(ImageDrawRect(*image, {0, 0, 300, 100}), (Rect{100, 0, 100, 100}));
    EXPECT_EQ(ImageDrawRect(*image, {0, 0, 100, 300}), (Rect{0, 100, 100, 100}));
    image->preserveAspect = false;
    EXPECT_EQ(ImageDrawRect(*image, {0, 0, 300, 100}), (Rect{0, 0, 300, 100}));
}

TEST(TextPlacementTest, AlignmentPicksThePointOfTheRectAndTheTextAnchor) {
    const Rect r{100, 200, 400, 100};
    struct Case {
        TextAlignment alignment;
        Vec2 origin;
        TextAnchor anchor;
    };
    const Case cases[] = {
        {{HorizontalAlign::Left, VerticalAlign::Top}, {100, 200}, TextAnchor::UpperLeft},
        {{HorizontalAlign::Center, VerticalAlign::Middle}, {300, 250}, TextAnchor::MiddleCenter},
        {{HorizontalAlign::Right, VerticalAlign::Bottom}, {500, 300}, TextAnchor::LowerRight},
        {{HorizontalAlign::Right, VerticalAlign::Top}, {500, 200}, TextAnchor::UpperRight},
        {{HorizontalAlign::Left, VerticalAlign::Bottom}, {100, 300}, TextAnchor::LowerLeft},
    };
    for (const Case& c : cases) {
        // Origin and anchor have to agree: the anchor names the point of the text that is placed
        // on the origin. For Right and Bottom that is the text's lower-right corner at (500, 300).
        EXPECT_EQ(TextOrigin(c.alignment, r), c.origin);
        EXPECT_EQ(TextAnchorFor(c.alignment), c.anchor);
    }
}

}  // namespace
}  // namespace haul
