#pragma once
#include "engine/core/Platform.h"

// The player's vibration setting, kept in the preference store under
// "Vibration" (1 on, 0 off; on when never set), and the buzzes the game asks
// for. `--no-vibrate` stops them lower down (the engine) without touching
// the kept setting.
struct Vibration {
    static constexpr const char* kKey = "Vibration";

    static constexpr haul::HapticPulse kKnockBack{0.14f, 0.9f};
    static constexpr haul::HapticPulse kLost{0.07f, 0.6f};
    static constexpr haul::HapticPulse kPurchase{0.04f, 0.45f};

    static bool On();
    static void SetOn(bool on);
    // A buzz, unless the player has turned vibration off.
    static void Buzz(const haul::HapticPulse& pulse);
};
