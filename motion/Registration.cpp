#include "motion/Registration.h"

#include "engine/data/Registry.h"

void RegisterMotionComponents(haul::ComponentRegistry& /*registry*/) {
    // This folder has no component that scene data names yet.
}
