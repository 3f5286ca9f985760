#include "analytics/Registration.h"

#include "engine/data/Registry.h"

void RegisterAnalyticsComponents(haul::ComponentRegistry& /*registry*/) {
    // This folder has no component that scene data names yet.
}
