#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The load meter: the total price of the cargo aboard, shown as a bar and a
// "total/target" text that count towards the total in steps of 10, and the
// start-drive button once the total reaches the target.
class FillBarController : public haul::Component {
    HAUL_COMPONENT(FillBarController)
  public:
    static haul::Ref<FillBarController> handle;

    haul::Ref<haul::Image> _fillImage;
    int currentAmount = 0;
    haul::Ref<haul::Text> _text;
    haul::Ref<haul::GameObject> startDriveButton;

    void Awake() override;
    void SetFillBarStart(int max);
    void changeCurrentAmount(int val);

    int shownAmount() const { return animAmount; }
    int targetAmount() const { return maxAmount; }

    static void Describe(haul::TypeBuilder<FillBarController>& t);

  private:
    haul::Routine changeAmountSlowly(bool increasing);
    void ShowText();

    int maxAmount = 0;
    int animAmount = 0;
};
