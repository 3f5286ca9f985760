/*
 * Adds the shop's two component types to the registry the caller passes in.
 */
#include "shop/Registration.h"

#include "engine/data/Registry.h"
#include "shop/EnableUpgradeElements.h"
#include "shop/UpgradeSceneController.h"

void RegisterShopComponents(haul::ComponentRegistry& registry) {
    registry.Add<UpgradeSceneController>();
    registry.Add<EnableUpgradeElements>();
}
