#include "levels/LevelCatalog.h"

#include <cstdio>

#include "engine/data/Assets.h"
#include "levels/LevelProgress.h"

int HandMadeLevelCount(const haul::AssetDatabase& assets) {
    int count = 0;
    while (count < 99 && assets.HasTemplate(HandMadeLevelPath(count + 1))) ++count;
    return count;
}

std::string HandMadeLevelPath(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "levels/%02d.json", number);
    return name;
}

std::string PrepareLevel(haul::AssetDatabase& assets, int number) {
    const int handMade = HandMadeLevelCount(assets);
    // Until the generator makes the roads past the hand-made ones, the last
    // hand-made road is played again.
    return HandMadeLevelPath(number <= handMade ? number : handMade);
}

void PlaceCurrentLevel(haul::AssetDatabase& assets) {
    // An assets folder without levels (a test's) keeps what its scenes name.
    if (HandMadeLevelCount(assets) == 0) {
        assets.ClearSlot(kLevelSlot);
        return;
    }
    assets.FillSlot(kLevelSlot, PrepareLevel(assets, LevelProgress::Current()));
}
