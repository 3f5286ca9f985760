/*
 * Awake hooks the Button's click to Toggle, which flips the kept setting and has Refresh redraw
 * the label and image. Refresh reads the setting back from Vibration, so no copy here can go
 * stale.
 */
#include "feel/VibrationToggle.h"

#include "engine/data/Registry.h"

#include <stdexcept>

#include "engine/ui/Button.h"
#include "feel/Vibration.h"

void VibrationToggle::Awake() {
    haul::Button* button = GetComponent<haul::Button>();
    if (!button) throw std::runtime_error("VibrationToggle needs a Button on its object");
    // The listener holds a Ref and checks it at each click, so a click does nothing once the
    // component is gone or disabled.
    button->AddListener([self = haul::Ref<VibrationToggle>(this)] {
        if (VibrationToggle* p = self.Get(); p && p->isActiveAndEnabled()) p->Toggle();
    });
    Refresh();
}

void VibrationToggle::Toggle() {
    Vibration::SetOn(!Vibration::On());
    // Must follow SetOn, since Buzz asks the new setting: switching off is silent.
    Vibration::Buzz(Vibration::kPurchase);
    Refresh();
}

void VibrationToggle::Refresh() {
    const bool on = Vibration::On();
    if (haul::Text* t = label.Get()) t->SetText(on ? onText : offText);
    if (haul::Image* i = image.Get()) i->color = on ? onColor : offColor;
}

void VibrationToggle::Describe(haul::TypeBuilder<VibrationToggle>& t) {
    t.Field("label", &VibrationToggle::label)
        .Field("onText", &VibrationToggle::onText)
        .Field("offText", &VibrationToggle::offText)
        .Field("image", &VibrationToggle::image)
        .Field("onColor", &VibrationToggle::onColor)
        .Field("offColor", &VibrationToggle::offColor)
        .Method("Toggle", &VibrationToggle::Toggle);
}
