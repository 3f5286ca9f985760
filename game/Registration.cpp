#include "analytics/Registration.h"
#include "debug/Registration.h"
#include "driving/Registration.h"
#include "engine/audio/SoundComponents.h"
#include "engine/data/Registry.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "feel/Registration.h"
#include "game/Content.h"
#include "game/Game.h"
#include "levels/Registration.h"
#include "loading/Registration.h"
#include "motion/Registration.h"
#include "shop/Registration.h"

namespace haul {

void RegisterAllComponents() {
    ComponentRegistry& r = ComponentRegistry::Instance();
    RegisterPhysicsComponents(r);
    RegisterRenderComponents(r);
    RegisterUiComponents(r);
    RegisterAudioComponents(r);

    RegisterMotionComponents(r);
    RegisterLoadingComponents(r);
    RegisterDrivingComponents(r);
    RegisterLevelsComponents(r);
    RegisterShopComponents(r);
    RegisterAnalyticsComponents(r);
#ifndef HAUL_WITHOUT_DEBUG_GUI
    RegisterDebugComponents(r);
#endif
    RegisterFeelComponents(r);
    // The sound fields of the scenes are checked against the recipes' names.
    UseGameContent();
}

}  // namespace haul
