#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/render/Screenshot.h"

namespace haul {
namespace {

TEST(WritePng, WritesAFileOnlyForMatchingPixelsAndAWritablePath) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("haul_png_" + std::to_string(::getpid()) + ".png");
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
