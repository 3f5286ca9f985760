/*
 * Passes the built-in icon text, then the sound text, each with its file's name.
 */
#include "game/Content.h"

#include "engine/audio/Sounds.h"
#include "engine/data/Icons.h"

namespace haul {

void UseGameContent() {
    UseIconDrawings(content::kIconsText, content::kIconsFile);
    UseSoundRecipes(content::kSoundsText, content::kSoundsFile);
}

}  // namespace haul
