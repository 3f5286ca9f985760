#pragma once
#include <memory>
#include <string>
#include <vector>

namespace haul {

// Pixels of a picture for UI images: loaded from a PNG under the assets
// folder, or one of the pictures drawn at start-up ("builtin:rounded",
// "builtin:circle", "builtin:white").
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4, top row first
    // Pixels of the border that keep their size when the sprite is stretched.
    int border = 0;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// Cached by name; throws DataError for a file that is missing or unreadable.
SpritePtr LoadSprite(const std::string& name, const std::string& fullPath);
SpritePtr BuiltinSprite(const std::string& name);  // null when unknown

}  // namespace haul
