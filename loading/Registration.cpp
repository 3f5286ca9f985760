/*
 * Adds the loading phase's component types to the registry it is given. A further component that
 * scene data names needs its own line here.
 */
#include "loading/Registration.h"

#include "engine/data/Registry.h"
#include "loading/FillBarController.h"
#include "loading/ItemData.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/RBremove.h"
#include "loading/TransportManager.h"

void RegisterLoadingComponents(haul::ComponentRegistry& registry) {
    registry.Add<TransportManager>();
    registry.Add<ItemsUI>();
    registry.Add<FillBarController>();
    registry.Add<MoveWithMouse>();
    registry.Add<ItemData>();
    registry.Add<RBremove>();
}
