#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gl/GlFunctions.h"
#include "engine/render/Mipmaps.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"

namespace haul {
namespace {

TEST(RenderQuality, TheDeviceChoosesTheCheapTierWhereEveryPixelCosts) {
    struct Case {
        bool software;
        int maxTextureSize;
        RenderQuality expected;
    };
    const Case cases[] = {
        {true, 16384, RenderQuality::Low},   // llvmpipe, SwiftShader
        {false, 2048, RenderQuality::Low},   // an entry-level phone GPU
        {false, 4096, RenderQuality::High},  // the smallest of the rest
        {false, 16384, RenderQuality::High},
        {false, 0, RenderQuality::High},  // not known: the default look
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.software) + " " + std::to_string(c.maxTextureSize));
        EXPECT_EQ(AutoRenderQuality(c.software, c.maxTextureSize), c.expected);
    }
}

TEST(RenderQuality, NamesReadBackAndNothingElseReads) {
    for (RenderQuality q : {RenderQuality::Low, RenderQuality::High}) {
        RenderQuality read{};
        ASSERT_TRUE(RenderQualityFromName(RenderQualityName(q), read));
        EXPECT_EQ(read, q);
    }
    RenderQuality untouched = RenderQuality::High;
    for (const char* bad : {"", "Low", "medium", "high "})
        EXPECT_FALSE(RenderQualityFromName(bad, untouched)) << bad;
    EXPECT_LT(ShadowMapSize(RenderQuality::Low), ShadowMapSize(RenderQuality::High));
}

TEST(RenderQuality, SoftwareRasterisersAreToldFromGpus) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Microsoft Basic Render Driver", true},
        {"Mali-G52", false},
        {"Adreno (TM) 610", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(IsSoftwareRasterizer(name), software) << name;
}

// The sky is drawn only where the view looks above the horizon.
TEST(SkyTriangles, CoverTheScreenAboveTheHorizonOnly) {
    auto area = [](const float* corners, int count) {
        float sum = 0;
        for (int t = 0; t < count; t += 3) {
            Vec2 a(corners[t * 2], corners[t * 2 + 1]), b(corners[t * 2 + 2], corners[t * 2 + 3]),
                c(corners[t * 2 + 4], corners[t * 2 + 5]);
            sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return sum;  // the whole screen is 4 in device coordinates
    };
    struct Case {
        float pitch;  // degrees, positive looks down
        float minArea, maxArea;
    };
    const Case cases[] = {
        {0, 1.99f, 2.01f},    // level: the upper half
        {80, 0, 0},           // looking down at the ground: none
        {-80, 3.99f, 4.01f},  // looking up: all of it
        {20, 0.5f, 1.7f},     // tilted down: a band at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        CameraView camera;
        camera.rotation = QuatFromEuler({c.pitch, 30, 0});
        Mat4 rotationOnly = glm::scale(Mat4(1), Vec3(1, 1, -1)) *
                            glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
        Mat4 inv = glm::inverse(CameraProjectionMatrix(camera, 0.5625f) * rotationOnly);
        float corners[18];
        int count = SkyTriangles(inv, corners);
        EXPECT_EQ(count % 3, 0);
        EXPECT_LE(count, 9);
        float covered = area(corners, count);
        EXPECT_GE(covered, c.minArea);
        EXPECT_LE(covered, c.maxArea);
        // Every corner on the screen and at or above the horizon.
        for (int i = 0; i < count; ++i) {
            EXPECT_LE(std::abs(corners[i * 2]), 1.0001f);
            EXPECT_LE(std::abs(corners[i * 2 + 1]), 1.0001f);
            Vec4 far = inv * Vec4(corners[i * 2], corners[i * 2 + 1], 1, 1);
            EXPECT_GE(far.y / glm::length(Vec3(far)), -1e-4f);
        }
    }
}

TEST(Mipmaps, EachLevelAveragesTheFourPixelsItCovers) {
    // 2 x 2, two channels: the mean, rounded.
    const uint8_t square[] = {0, 10, 255, 11, 100, 12, 1, 14};
    ImageLevel one = HalveImage(square, 2, 2, 2);
    ASSERT_EQ(one.width, 1);
    ASSERT_EQ(one.height, 1);
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{89, 12}));  // (356+2)/4, (47+2)/4
    // Odd and thin: sides round down and never reach 0.
    const uint8_t row[] = {10, 20, 30, 40, 50};
    ImageLevel half = HalveImage(row, 5, 1, 1);
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.height, 1);
    EXPECT_EQ(half.pixels, (std::vector<uint8_t>{15, 35}));
    const uint8_t dot[] = {7};
    ImageLevel same = HalveImage(dot, 1, 1, 1);
    EXPECT_EQ(same.width, 1);
    EXPECT_EQ(same.pixels, (std::vector<uint8_t>{7}));
}

TEST(Mipmaps, TheSmallerLevelsHalveEachFromTheOneBeforeDownToOnePixel) {
    // 5 x 3: 2 x 1, then 1 x 1; each level the halving of the one before.
    const uint8_t picture[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    std::vector<ImageLevel> levels = SmallerLevels(picture, 5, 3, 1);
    ASSERT_EQ(levels.size(), 2u);
    ImageLevel first = HalveImage(picture, 5, 3, 1);
    EXPECT_EQ(levels[0].width, 2);
    EXPECT_EQ(levels[0].height, 1);
    EXPECT_EQ(levels[0].pixels, first.pixels);
    EXPECT_EQ(levels[1].width, 1);
    EXPECT_EQ(levels[1].height, 1);
    EXPECT_EQ(levels[1].pixels, HalveImage(first.pixels.data(), 2, 1, 1).pixels);
    EXPECT_TRUE(SmallerLevels(picture, 1, 1, 1).empty()) << "a single pixel has no smaller level";
}

}  // namespace
}  // namespace haul
