#include <gtest/gtest.h>

#include <string>

#include "engine/core/DataError.h"
#include "engine/data/Icons.h"
#include "engine/data/Sprite.h"

namespace haul {
namespace {

unsigned char Alpha(const Sprite& s, int x, int y) {
    return s.rgba[static_cast<size_t>((y * s.width + x) * 4 + 3)];
}

class IconKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(IconKinds, DrawsAnOpaqueShapeOnAClearSquare) {
    std::string name = std::string("builtin:icon/") + GetParam() + "/3b82f6";
    SpritePtr icon = BuiltinSprite(name);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name, name);
    ASSERT_EQ(icon->width, 128);
    ASSERT_EQ(icon->height, 128);
    EXPECT_EQ(Alpha(*icon, 64, 64), 255) << "the middle is covered";
    EXPECT_EQ(Alpha(*icon, 1, 1), 0) << "the corners stay clear";
    EXPECT_EQ(Alpha(*icon, 126, 126), 0);
    EXPECT_EQ(BuiltinSprite(name), icon) << "made once, then cached";
}

INSTANTIATE_TEST_SUITE_P(All, IconKinds,
                         ::testing::Values("crate", "barrel", "ball", "tank", "fridge", "tv"));

TEST(Icons, TheColourInTheNameTintsTheShape) {
    SpritePtr red = BuiltinSprite("builtin:icon/ball/ff0000");
    ASSERT_TRUE(red);
    const unsigned char* edge = &red->rgba[static_cast<size_t>((64 * 128 + 100) * 4)];
    EXPECT_GT(edge[0], 150);
    EXPECT_LT(edge[1], 60);
    EXPECT_LT(edge[2], 60);
}

TEST(Icons, UnknownKindsOrColoursAreNoIcon) {
    for (const char* name : {"builtin:icon/boat/ff0000", "builtin:icon/ball/red",
                             "builtin:icon/ball", "builtin:icon/ball/ff00000", "builtin:nothing"}) {
        EXPECT_FALSE(MakeIconSprite(name)) << name;
        EXPECT_THROW(LoadSprite(name, name), DataError) << name;
    }
}

}  // namespace
}  // namespace haul
