#pragma once
// The game's pictures and sounds as data: the item icons' drawings
// (game/content/icons.json) and the effects' recipes
// (game/content/sounds.json), built into the program and handed to the
// engine's painter and synthesiser, which draw each one when it is first used.

namespace haul {

namespace content {
// The files' texts, as they stood when the program was built.
extern const char* const kIconsFile;
extern const char* const kIconsText;
extern const char* const kSoundsFile;
extern const char* const kSoundsText;
}  // namespace content

// Hands the drawings and the recipes to the engine; throws DataError naming
// the file and the field of a bad one.
void UseGameContent();

}  // namespace haul
