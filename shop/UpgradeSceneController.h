#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Template.h"
#include "engine/ui/Text.h"

// The upgrade shop: shows the saved money and the price of the next upgrade,
// sells the upgrades one at a time in a fixed order, and starts the next run.
// It owns the saved progress: "Upg" (upgrades bought, also the index of the
// next one) and "Money".
class UpgradeSceneController : public haul::Component {
    HAUL_COMPONENT(UpgradeSceneController)
  public:
    // Items[i] is shown once upgrade i has been bought.
    std::vector<haul::Ref<haul::GameObject>> Items;
    // Prices[i] is the price of upgrade i; the last entry is never charged.
    std::vector<int> Prices;
    haul::Ref<haul::Text> moneyText;
    haul::Ref<haul::Text> upgradePriceText;
    // The burst spawned above a newly bought element.
    haul::TemplatePtr particles;

    void Start() override;

    // One purchase attempt (the upgrade button).
    void UpgradeButtonClicked();
    // Loads the loading-and-driving scene (the next-game button).
    void NextGameButtonClicked();

    int upgradesBought() const { return currentUpgrade; }
    int money() const { return currentMoney; }
    // How many of Items are shown.
    int shownCount() const;
    // The shop of a loaded scene, or none.
    static UpgradeSceneController* FindIn(const haul::Scene& scene);

    static void Describe(haul::TypeBuilder<UpgradeSceneController>& t);

  private:
    void EnableActiveElements();
    // "$" + the next price, or "MAX" once nothing more can be bought.
    std::string PriceLabel() const;
    bool CanBuyMore() const;
    static std::string MoneyText(int amount);

    int currentUpgrade = 0;
    int currentMoney = 0;
};
