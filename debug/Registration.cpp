/*
 * Adds both debug panels to the registry the caller passes in.
 */
#include "debug/Registration.h"

#include "debug/GUIpos.h"
#include "debug/ObjectPanel.h"
#include "engine/data/Registry.h"

void RegisterDebugComponents(haul::ComponentRegistry& registry) {
    registry.Add<GUIpos>();
    registry.Add<ObjectPanel>();
}
