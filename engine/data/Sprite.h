#pragma once
#include <functional>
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
    // width * height * 4, top row first. Empty for a sprite drawn on first
    // use until Pixels() is called: read them through Pixels().
    mutable std::vector<unsigned char> rgba;
    // Pixels of the border that keep their size when the sprite is stretched.
    int border = 0;
    // Draws `rgba` on first use (the item icons: a run that shows nothing,
    // headless, never pays for them). Empty once drawn, or for one loaded whole.
    mutable std::function<void(std::vector<unsigned char>&)> paint;

    // The pixels, drawn now if they were not yet. Not for several threads at once.
    const std::vector<unsigned char>& Pixels() const;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// Cached by name; throws DataError for a file that is missing or unreadable.
SpritePtr LoadSprite(const std::string& name, const std::string& fullPath);
SpritePtr BuiltinSprite(const std::string& name);  // null when unknown
// Draws now the pixels of every sprite made so far that waits for its first
// use (the item icons the scenes name), so that showing them later costs
// nothing. Not while another thread makes or reads sprites.
void PaintWaitingSprites();

}  // namespace haul
