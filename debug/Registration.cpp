#include "debug/Registration.h"

#include "debug/GUIpos.h"
#include "debug/Inspector.h"
#include "engine/data/Registry.h"

void RegisterDebugComponents(haul::ComponentRegistry& registry) {
    registry.Add<GUIpos>();
    registry.Add<Inspector>();
}
