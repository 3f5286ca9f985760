/*
 * Writes small RGBA images as PNG files in the temp folder and checks both the refusals and the
 * result. The first test covers bad sizes, an unwritable path and the file signature; the second
 * decodes the file with stb_image and compares the pixels. The process id in the file names keeps
 * parallel runs apart.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/render/Screenshot.h"

#include <stb_image.h>

#include <algorithm>

namespace haul {
namespace {

TEST(WritePng, WritesAFileOnlyForMatchingPixelsAndAWritablePath) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("haul_png_" + std::to_string(::getpid()) + ".png");
    // 48 bytes, enough for 4 by 3 at four bytes a pixel; the 4 by 4 call below would need 64.
    std::vector<unsigned char> pixels(4 * 3 * 4, 255);
    EXPECT_FALSE(WritePng(path.string(), 4, 4, pixels));  // 3 rows given
    EXPECT_FALSE(WritePng(path.string(), 0, 3, {}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", 4, 3, pixels));
    ASSERT_TRUE(WritePng(path.string(), 4, 3, pixels));
    // PNG signature.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    EXPECT_EQ(head[3], 'G');
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace haul

namespace haul {
namespace {

// The fast level loses nothing: every byte reads back.
TEST(WritePng, PixelsReadBackExactly) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("haul_png_rt_" + std::to_string(::getpid()) + ".png");
    const int w = 37, h = 21;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // The remainder is at most 250 and alpha adds 4, so no value wraps past 255 and alpha is never
    // 0. For i = 3, 23757 % 251 is 163, stored as 167.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 7919) % 251 + (i % 4 == 3 ? 4 : 0));
    ASSERT_TRUE(WritePng(path.string(), w, h, pixels));
    int rw = 0, rh = 0, channels = 0;
    // Asking for 4 channels makes the buffer four bytes a pixel whatever the file holds. The
    // memory is stb_image's and goes back through stbi_image_free.
    unsigned char* read = stbi_load(path.c_str(), &rw, &rh, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), read));
    stbi_image_free(read);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace haul
