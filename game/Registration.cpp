#include "engine/data/Registry.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Game.h"
#include "loading/FillBarController.h"
#include "loading/ItemData.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/RBremove.h"
#include "loading/TransportManager.h"

namespace haul {

void RegisterAllComponents() {
    ComponentRegistry& r = ComponentRegistry::Instance();
    r.Add<Canvas>();
    r.Add<RectTransform>();
    r.Add<Image>();
    r.Add<Text>();
    r.Add<Button>();
    r.Add<Animator>();
    r.Add<HorizontalLayoutGroup>();
    RegisterPhysicsComponents(r);
    RegisterRenderComponents(r);

    r.Add<TransportManager>();
    r.Add<ItemsUI>();
    r.Add<FillBarController>();
    r.Add<MoveWithMouse>();
    r.Add<ItemData>();
    r.Add<RBremove>();
}

}  // namespace haul
