/*
 * Adds the driving component types to the registry it is handed; a new component of this folder
 * needs its own line here.
 */
#include "driving/Registration.h"

#include "driving/CarColDetection.h"
#include "driving/DriveHum.h"
#include "driving/DriveManager.h"
#include "driving/GearContoller.h"
#include "driving/MoveSwipe.h"
#include "engine/data/Registry.h"

void RegisterDrivingComponents(haul::ComponentRegistry& registry) {
    registry.Add<DriveManager>();
    registry.Add<CarColDetection>();
    registry.Add<GearContoller>();
    registry.Add<MoveSwipe>();
    registry.Add<DriveHum>();
}
