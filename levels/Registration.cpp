/*
 * Adds the level components to the registry passed in, so that it knows their types.
 */
#include "levels/Registration.h"

#include "engine/data/Registry.h"
#include "levels/LevelLook.h"
#include "levels/LevelPiece.h"
#include "levels/LevelRun.h"
#include "levels/Oscillator.h"

void RegisterLevelsComponents(haul::ComponentRegistry& registry) {
    registry.Add<LevelPiece>();
    registry.Add<LevelRun>();
    registry.Add<Oscillator>();
    registry.Add<LevelLook>();
}
