#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

class UpgradeSceneController;

// A short buzz for every upgrade bought in the shop: it watches the shop's
// count of upgrades bought and buzzes on each rise.
class VibrateOnPurchase : public haul::Component {
    HAUL_COMPONENT(VibrateOnPurchase)
  public:
    haul::Ref<UpgradeSceneController> shop;

    void Update() override;

    static void Describe(haul::TypeBuilder<VibrateOnPurchase>& t);

  private:
    int seen_ = -1;  // the count last seen; -1 before the first look
};
