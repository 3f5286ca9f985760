/*
 * Keeps the vibration setting in the current preference store and passes a pulse on only while it
 * is on.
 */
#include "feel/Vibration.h"

#include "engine/core/Runtime.h"
#include "engine/data/Prefs.h"

bool Vibration::On() {
    haul::PrefsStore* prefs = haul::Prefs::Current();
    // Without a store vibration counts as on.
    return !prefs || prefs->GetInt(kKey, 1) != 0;
}

void Vibration::SetOn(bool on) {
    if (haul::PrefsStore* prefs = haul::Prefs::Current()) prefs->SetInt(kKey, on ? 1 : 0);
}

void Vibration::Buzz(const haul::HapticPulse& pulse) {
    if (On()) haul::Haptics::Vibrate(pulse);
}
