#include "engine/render/Screenshot.h"

#include <stb_image_write.h>

namespace haul {

namespace {
// The encoder's fastest deflate and no row filter instead of trying all five
// per row: a game frame (flat colours, long runs) is written in half the time
// for a file of the same size.
constexpr int kCompressionLevel = 1;
constexpr int kRowFilter = 0;  // none: the flat colours of a game frame need none
}  // namespace

bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) return false;
    int level = stbi_write_png_compression_level, filter = stbi_write_force_png_filter;
    stbi_write_png_compression_level = kCompressionLevel;
    stbi_write_force_png_filter = kRowFilter;
    bool ok = stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
    stbi_write_png_compression_level = level;
    stbi_write_force_png_filter = filter;
    return ok;
}

}  // namespace haul
