#include "levels/LevelCatalog.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/Assets.h"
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
    if (number <= kMaxHandMadeLevel && assets.HasTemplate(HandMadeLevelPath(number)))
        return HandMadeLevelPath(number);
    // Until the generator makes the roads past the hand-made ones, the last
    // hand-made road before it is played again.
    for (int n = std::min(number, kMaxHandMadeLevel); n > 1; --n)
        if (assets.HasTemplate(HandMadeLevelPath(n))) return HandMadeLevelPath(n);
    return HandMadeLevelPath(1);
}

void PlaceCurrentLevel(haul::AssetDatabase& assets) {
    // An assets folder without levels (a test's) keeps what its scenes name.
    if (HandMadeLevelCount(assets) == 0) {
        assets.ClearSlot(kLevelSlot);
        return;
    }
    assets.FillSlot(kLevelSlot, PrepareLevel(assets, LevelProgress::Current()));
}
