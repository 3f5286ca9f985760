#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The player's vibration switch, beside the sound one: a click of the
// Button on its object turns the kept setting over, relabels the button
// and, turned on, gives a buzz so the player feels what it does.
class VibrationToggle : public haul::Component {
    HAUL_COMPONENT(VibrationToggle)
  public:
    haul::Ref<haul::Text> label;
    std::string onText = "VIBRATION ON";
    std::string offText = "VIBRATION OFF";
    haul::Ref<haul::Image> image;
    haul::Color onColor{1, 1, 1, 1};
    haul::Color offColor{0.6f, 0.6f, 0.6f, 1};

    void Awake() override;
    void Toggle();
    void Refresh();

    static void Describe(haul::TypeBuilder<VibrationToggle>& t);
};
