#pragma once
// Mipmap levels made on the CPU. Software rasterisers make them with a blit
// whose shaders are compiled on first use, which costs tens of milliseconds
// at start-up; a box filter here costs well under one for the UI's textures.
#include <cstdint>
#include <vector>

namespace haul {

struct ImageLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows top first, `channels` bytes a pixel
};

// The next smaller level: each side halved (odd sides round down, never below
// 1), each pixel the mean of the up to four it covers, rounded.
ImageLevel HalveImage(const uint8_t* pixels, int width, int height, int channels);
// Every level below the picture's own, each halved from the one before, down to 1x1.
std::vector<ImageLevel> SmallerLevels(const uint8_t* pixels, int width, int height, int channels);

}  // namespace haul
