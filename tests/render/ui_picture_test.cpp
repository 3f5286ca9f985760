// Pictures on the UI: a quad of a picture is drawn as a plain colour only
// where every texel it can sample is opaque white, so a texel of another
// colour anywhere a quad's filtering reaches still shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

constexpr int kW = 200, kH = 200, kSize = 16;

struct PictureCase {
    const char* name;
    int darkX, darkY;  // the one black texel of a white picture; -1: none
    float border;      // nine slices with borders this many texels wide; 0: one quad
    int probeX, probeY;
    bool dark;  // the screen pixel at the probe is darker than the tint
};

class UiPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(UiPicture, ShowsEveryTexelItsQuadsSample) {
    const PictureCase& c = GetParam();
    std::string whyNot;
    std::unique_ptr<Platform> platform = TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
    if (!platform) GTEST_SKIP() << whyNot;
    std::vector<unsigned char> px(static_cast<size_t>(kSize) * kSize * 4, 255);
    if (c.darkX >= 0) {
        unsigned char* p = &px[(static_cast<size_t>(c.darkY) * kSize + c.darkX) * 4];
        p[0] = p[1] = p[2] = 0;
    }
    Renderer r;
    UiImage image;
    image.texture = r.CreateTexture(kSize, kSize, px.data());
    image.border = c.border;
    image.textureSize = {kSize, kSize};
    image.borderScale = 10;
    CameraView camera;
    r.BeginFrame(kW, kH, camera);
    // A 16-texel picture over 160 pixels: every quad is enlarged.
    const Color tint{0.2f, 0.8f, 0.6f, 1};
    r.DrawRect({20, 20, 160, 160}, tint, image);
    r.EndFrame();
    r.Finish();
    const std::vector<unsigned char> shot = platform->ReadPixels();
    const unsigned char* at = &shot[(static_cast<size_t>(c.probeY) * kW + c.probeX) * 4];
    const int green = at[1];
    if (c.dark)
        EXPECT_LT(green, 190) << "the black texel does not show";
    else
        EXPECT_NEAR(green, 204, 1) << "the tint alone should show";
}

// Texel (x, y) of the picture covers pixels 20 + 10x .. 30 + 10x. With
// borders of 4 texels the middle quad samples texels 4..11 and, filtering,
// the columns and rows just outside them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiPicture,
    ::testing::Values(PictureCase{"AllWhite", -1, -1, 0, 100, 100, false},
                      PictureCase{"OneQuadDarkTexel", 9, 9, 0, 115, 115, true},
                      PictureCase{"OneQuadFarFromTheDarkTexel", 1, 1, 0, 150, 150, false},
                      PictureCase{"MiddleSliceDarkTexel", 7, 8, 4, 95, 105, true},
                      PictureCase{"MiddleSliceFilterReachesTheBorder", 3, 8, 4, 61, 105, true},
                      PictureCase{"WhiteMiddleSliceDarkCorner", 0, 0, 4, 100, 100, false},
                      PictureCase{"CornerSliceDarkTexel", 0, 0, 4, 24, 24, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace haul
