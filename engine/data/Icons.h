#pragma once
#include <string>

#include "engine/data/Sprite.h"

namespace haul {

// Item pictures drawn on first use (Sprite::Pixels): "builtin:icon/<kind>/<rrggbb>" with kind
// one of crate, barrel, ball, tank, fridge, tv (items), wheel (a steering
// wheel), letter-d, letter-r (gear labels). Null for another name.
SpritePtr MakeIconSprite(const std::string& name);

}  // namespace haul
