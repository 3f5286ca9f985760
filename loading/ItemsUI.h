#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// One item button: the kind's picture, its price and its stock.
class ItemsUI : public haul::Component {
    HAUL_COMPONENT(ItemsUI)
  public:
    int ID = 0;
    int money = 0;
    haul::Ref<haul::Image> image;
    haul::Ref<haul::Text> moneyText;
    haul::Ref<haul::Text> amountText;

    // The stock; writing it relabels the button.
    int Amount() const { return amount; }
    void SetAmount(int value);

    void GiveID(int _ID);
    void buttonPressed();

    static void Describe(haul::TypeBuilder<ItemsUI>& t);

  private:
    int amount = 0;
};
