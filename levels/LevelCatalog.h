#pragma once
#include <string>

namespace haul {
class AssetDatabase;
}

// The slot of scene 0 that holds the level's road.
inline constexpr const char* kLevelSlot = "level";

// Hand-made level files are numbered 01 to 99.
inline constexpr int kMaxHandMadeLevel = 99;

// How many hand-made levels the assets hold: levels/01.json, levels/02.json,
// ... up to the first number without a file.
int HandMadeLevelCount(const haul::AssetDatabase& assets);

// The file of hand-made level `number` ("levels/07.json").
std::string HandMadeLevelPath(int number);

// The template that holds level `number`: its hand-made file when there is
// one, else the road the generator makes for that number, handed to the
// assets under a path of its own (and logged with its digest when made).
// Either is held to the level checks when first placed; throws DataError on
// a bad level.
std::string PrepareLevel(haul::AssetDatabase& assets, int number);

// Puts the current level (LevelProgress) into scene 0's level slot; called
// before every scene build.
void PlaceCurrentLevel(haul::AssetDatabase& assets);
