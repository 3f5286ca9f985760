/*
 * Adds the two analytics components to the registry the caller passes in.
 */
#include "analytics/Registration.h"

#include "analytics/FacebookSDK.h"
#include "analytics/GameAnalyticSDK.h"
#include "engine/data/Registry.h"

void RegisterAnalyticsComponents(haul::ComponentRegistry& registry) {
    registry.Add<FacebookSDK>();
    registry.Add<GameAnalyticSDK>();
}
