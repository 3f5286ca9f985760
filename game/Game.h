#pragma once

namespace haul {

// Registers every component type the scene files may name, and hands the
// game's icon drawings and sound recipes to the engine (game/Content.h).
void RegisterAllComponents();

}  // namespace haul
