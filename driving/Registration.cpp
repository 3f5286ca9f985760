#include "driving/Registration.h"

#include "engine/data/Registry.h"

void RegisterDrivingComponents(haul::ComponentRegistry& /*registry*/) {
    // This folder has no component that scene data names yet.
}
