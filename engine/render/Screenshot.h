#pragma once
#include <string>
#include <vector>

namespace haul {

// Writes RGBA rows (top row first) as a PNG; false when the file cannot be
// written or the pixel count does not match w x h.
bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba);

}  // namespace haul
