#include "levels/LevelCatalog.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "levels/LevelCheck.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelProgress.h"

int HandMadeLevelCount(const haul::AssetDatabase& assets) {
    int count = 0;
    while (count < kMaxHandMadeLevel && assets.HasTemplate(HandMadeLevelPath(count + 1))) ++count;
    return count;
}

std::string HandMadeLevelPath(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "levels/%02d.json", number);
    return name;
}

std::string PrepareLevel(haul::AssetDatabase& assets, int number) {
    // A hand-made file of that number always wins, so a designer can put a
    // level of their own in place of a made one.
    std::string path;
    if (number <= kMaxHandMadeLevel && assets.HasTemplate(HandMadeLevelPath(number))) {
        path = HandMadeLevelPath(number);
    } else {
        path = GeneratedLevelPath(number);
        // Only the level being played is kept: a session of a hundred levels
        // would otherwise hold a hundred roads.
        assets.WithdrawTemplateTexts(kGeneratedLevelFolder, path);
        // Made once for these assets; a reload places the same template.
        if (!assets.HasTemplate(path)) {
            const GeneratedLevel made = GenerateLevel(assets, number);
            haul::Log::Info("level " + std::to_string(number) + ": generated road " +
                            DigestText(made.digest));
        }
    }
    // Checked when first placed; a level that passed costs nothing again.
    CheckLevel(assets, path);
    return path;
}

void PlaceCurrentLevel(haul::AssetDatabase& assets) {
    // An assets folder without levels (a test's) keeps what its scenes name.
    if (HandMadeLevelCount(assets) == 0) {
        assets.ClearSlot(kLevelSlot);
        return;
    }
    assets.FillSlot(kLevelSlot, PrepareLevel(assets, LevelProgress::Current()));
}
