/*
 * Polls the shop's count of upgrades and buzzes once when it has risen since the last look, by
 * however many.
 */
#include "feel/VibrateOnPurchase.h"

#include "engine/data/Registry.h"

#include "feel/Vibration.h"
#include "shop/UpgradeSceneController.h"

void VibrateOnPurchase::Update() {
    const UpgradeSceneController* controller = shop.Get();
    if (!controller) return;
    const int bought = controller->upgradesBought();
    // The first count seen only sets the baseline, so upgrades bought earlier stay silent.
    if (seen_ >= 0 && bought > seen_) Vibration::Buzz(Vibration::kPurchase);
    seen_ = bought;
}

void VibrateOnPurchase::Describe(haul::TypeBuilder<VibrateOnPurchase>& t) {
    t.Field("shop", &VibrateOnPurchase::shop);
}
