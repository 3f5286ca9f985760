/*
 * Checks the pictures made from a name such as "builtin:icon/ball/ff0000", where the kind picks
 * the shape and six hex digits its colour. The tests look at a few pixels rather than whole
 * images, so a drawing may change as long as it covers the listed points and leaves the corners
 * clear. Sprites are cached by name and painted when their pixels are first asked for, so what one
 * test paints stays painted for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/DataError.h"
#include "engine/data/Icons.h"
#include "engine/data/Sprite.h"
#include "game/Content.h"

namespace haul {
namespace {

// The game's drawings and recipes, handed over as the program does at start-up.
class GameContentEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { UseGameContent(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Initialising this
// variable registers it before the tests run.
const ::testing::Environment* const kGameContent =
    ::testing::AddGlobalTestEnvironment(new GameContentEnvironment);

// Four bytes a pixel, row by row, alpha last: (64, 64) in a sprite 128 wide is byte (64 * 128 +
// 64) * 4 + 3 = 33027.
unsigned char Alpha(const Sprite& s, int x, int y) {
    return s.Pixels()[static_cast<size_t>((y * s.width + x) * 4 + 3)];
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

struct StrokeCase {
    const char* kind;
    int x, y;  // a point on the stroke
};

class StrokeIcons : public ::testing::TestWithParam<StrokeCase> {};

// The driving UI's pictures are strokes: covered on the stroke, clear in the corners.
TEST_P(StrokeIcons, DrawsItsStrokeOnAClearSquare) {
    std::string name = std::string("builtin:icon/") + GetParam().kind + "/ffffff";
    SpritePtr icon = BuiltinSprite(name);
    ASSERT_TRUE(icon);
    EXPECT_EQ(Alpha(*icon, GetParam().x, GetParam().y), 255);
    EXPECT_EQ(Alpha(*icon, 1, 1), 0);
    EXPECT_EQ(Alpha(*icon, 126, 126), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Driving, StrokeIcons,
    ::testing::Values(StrokeCase{"wheel", 64, 64}, StrokeCase{"wheel", 64, 110},
                      StrokeCase{"letter-d", 42, 64}, StrokeCase{"letter-d", 90, 64},
                      StrokeCase{"letter-r", 42, 64}, StrokeCase{"letter-r", 84, 96}),
    [](const ::testing::TestParamInfo<StrokeCase>& param) {
        // The kind alone would repeat, so the point is added. Test names cannot hold a hyphen:
        // "letter-d" at 42, 64 becomes letter_d_42_64.
        std::string n = std::string(param.param.kind) + "_" + std::to_string(param.param.x) + "_" +
                        std::to_string(param.param.y);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// A run that never shows an icon (headless) never pays for its pixels.
TEST(Icons, ArePaintedOnFirstUse) {
    // The colour must be one that no other test uses: a cached sprite that was already painted
    // would have pixels here.
    SpritePtr icon = BuiltinSprite("builtin:icon/tv/123456");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->rgba.empty());
    EXPECT_EQ(icon->width, 128);
    const std::vector<unsigned char>& pixels = icon->Pixels();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(128 * 128 * 4));
    EXPECT_EQ(&icon->Pixels(), &pixels) << "painted once";
    EXPECT_FALSE(icon->paint);
}

TEST(Icons, TheColourInTheNameTintsTheShape) {
    SpritePtr red = BuiltinSprite("builtin:icon/ball/ff0000");
    ASSERT_TRUE(red);
    // The pixel at (100, 64), 36 to the right of the centre. The bounds ask for mostly red, which
    // leaves room for shading.
    const unsigned char* edge = &red->Pixels()[static_cast<size_t>((64 * 128 + 100) * 4)];
    EXPECT_GT(edge[0], 150);
    EXPECT_LT(edge[1], 60);
    EXPECT_LT(edge[2], 60);
}

TEST(Icons, UnknownKindsOrColoursAreNoIcon) {
    // In turn: an unknown kind, a colour that is not hex, no colour, seven digits instead of six,
    // and a name that is no icon.
    for (const char* name : {"builtin:icon/boat/ff0000", "builtin:icon/ball/red",
                             "builtin:icon/ball", "builtin:icon/ball/ff00000", "builtin:nothing"}) {
        // MakeIconSprite answers with null, and LoadSprite turns the same name into an error.
        EXPECT_FALSE(MakeIconSprite(name)) << name;
        EXPECT_THROW(LoadSprite(name, name), DataError) << name;
    }
}

}  // namespace
}  // namespace haul
