#include "levels/Registration.h"

#include "engine/data/Registry.h"
#include "levels/LevelPiece.h"
#include "levels/LevelRun.h"

void RegisterLevelsComponents(haul::ComponentRegistry& registry) {
    registry.Add<LevelPiece>();
    registry.Add<LevelRun>();
}
