/*
 * Builds the smaller levels of a picture with a 2x2 box filter, reading each level from the pixels
 * of the one before.
 */
#include "engine/render/Mipmaps.h"

#include <algorithm>

namespace haul {

ImageLevel HalveImage(const uint8_t* pixels, int width, int height, int channels) {
    ImageLevel out;
    out.width = std::max(width / 2, 1);
    out.height = std::max(height / 2, 1);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * channels);
    // Clamping makes a side of 1 read its only row or column twice. With an odd width of 5, the
    // two output columns read columns 0 to 3 and the last is left out.
    auto at = [&](int x, int y, int c) {
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        return static_cast<int>(pixels[(static_cast<size_t>(y) * width + x) * channels + c]);
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < channels; ++c) {
                int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                          at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to nearest: a sum of 7 gives 2. Four samples of 255 give 1022 /
                // 4 = 255, so the byte can't overflow.
                out.pixels[(static_cast<size_t>(y) * out.width + x) * channels + c] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
    return out;
}

std::vector<ImageLevel> SmallerLevels(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<ImageLevel> levels;
    while (width > 1 || height > 1) {
        levels.push_back(HalveImage(pixels, width, height, channels));
        // HalveImage has finished reading before push_back can move the levels, so this pointer is
        // never used stale.
        pixels = levels.back().pixels.data();
        width = levels.back().width;
        height = levels.back().height;
    }
    return levels;
}

}  // namespace haul
