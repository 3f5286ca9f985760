#include <gtest/gtest.h>

#include "engine/render/UiGeometry.h"

namespace haul {
namespace {

TEST(UiGeometry, PlainRectIsOneQuadOverTheWholeImage) {
    UiQuad q[9];
    ASSERT_EQ(BuildRectQuads({10, 20, 100, 50}, UiImage{}, q), 1);
    EXPECT_FLOAT_EQ(q[0].x0, 10);
    EXPECT_FLOAT_EQ(q[0].y0, 20);
    EXPECT_FLOAT_EQ(q[0].x1, 110);
    EXPECT_FLOAT_EQ(q[0].y1, 70);
    EXPECT_FLOAT_EQ(q[0].u0, 0);
    EXPECT_FLOAT_EQ(q[0].v1, 1);
}

TEST(UiGeometry, HorizontalFillCutsWidthAndTextureTogether) {
    struct Case {
        float fill;
        int quads;
        float right, u1;
    };
    const Case cases[] = {
        {1.0f, 1, 110, 1.0f}, {0.25f, 1, 35, 0.25f}, {0.0f, 0, 0, 0}, {1.7f, 1, 110, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        UiImage image;
        image.fill = c.fill;
        UiQuad q[9];
        ASSERT_EQ(BuildRectQuads({10, 0, 100, 10}, image, q), c.quads);
        if (c.quads == 0) continue;
        EXPECT_FLOAT_EQ(q[0].x1, c.right);
        EXPECT_FLOAT_EQ(q[0].u1, c.u1);
    }
}

TEST(UiGeometry, NineSliceKeepsCornersAtTheirSize) {
    UiImage image;
    image.border = 16;
    image.textureSize = {64, 64};
    image.borderScale = 2;  // 32 screen pixels
    UiQuad q[9];
    ASSERT_EQ(BuildRectQuads({0, 0, 300, 100}, image, q), 9);
    // Top-left corner: 32 px, a quarter of the picture.
    EXPECT_FLOAT_EQ(q[0].x1, 32);
    EXPECT_FLOAT_EQ(q[0].y1, 32);
    EXPECT_FLOAT_EQ(q[0].u1, 0.25f);
    EXPECT_FLOAT_EQ(q[0].v1, 0.25f);
    // Bottom-right corner ends at the rect's corner and the picture's.
    EXPECT_FLOAT_EQ(q[8].x0, 268);
    EXPECT_FLOAT_EQ(q[8].x1, 300);
    EXPECT_FLOAT_EQ(q[8].u0, 0.75f);
    EXPECT_FLOAT_EQ(q[8].u1, 1.0f);
}

TEST(UiGeometry, NineSliceBordersShrinkInASmallRectAndFillClipsColumns) {
    UiImage image;
    image.border = 16;
    image.textureSize = {64, 64};
    image.borderScale = 4;  // would be 64 px, the rect is only 40 high
    image.fill = 0.5f;
    UiQuad q[9];
    int n = BuildRectQuads({0, 0, 200, 40}, image, q);
    // The middle row has no height, and half the width drops the right column.
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) EXPECT_LE(q[i].x1, 100.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 20);
}

}  // namespace
}  // namespace haul
