#include "shop/Registration.h"

#include <climits>

#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "shop/EnableUpgradeElements.h"
#include "shop/UpgradeSceneController.h"

void RegisterShopComponents(haul::ComponentRegistry& registry) {
    registry.Add<UpgradeSceneController>();
    registry.Add<EnableUpgradeElements>();
    // The player's money is never below 0: a hand-edited negative amount
    // reads as 0 (the file keeps it until the next finish or purchase).
    haul::Prefs::SetKeyRange("Money", {0, INT_MAX});
}
