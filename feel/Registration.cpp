/*
 * Adds this folder's component types to the registry it is handed, one Add for each type, so a new
 * component needs its own line here before scene data can use it.
 */
#include "feel/Registration.h"

#include "engine/data/Registry.h"
#include "feel/CameraShake.h"
#include "feel/CargoFeedback.h"
#include "feel/DriveFeedback.h"
#include "feel/DustPuffs.h"
#include "feel/FloatingValues.h"
#include "feel/PayoutCounter.h"
#include "feel/VibrateOnPurchase.h"
#include "feel/VibrationToggle.h"

void RegisterFeelComponents(haul::ComponentRegistry& registry) {
    registry.Add<FloatingValues>();
    registry.Add<CargoFeedback>();
    registry.Add<PayoutCounter>();
    registry.Add<CameraShake>();
    registry.Add<DustPuffs>();
    registry.Add<DriveFeedback>();
    registry.Add<VibrationToggle>();
    registry.Add<VibrateOnPurchase>();
}
