#include "shop/Registration.h"

#include "engine/data/Registry.h"

void RegisterShopComponents(haul::ComponentRegistry& /*registry*/) {
    // This folder has no component that scene data names yet.
}
