#include "debug/Registration.h"

#include "engine/data/Registry.h"

void RegisterDebugComponents(haul::ComponentRegistry& /*registry*/) {
    // This folder has no component that scene data names yet.
}
