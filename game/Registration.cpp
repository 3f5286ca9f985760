#include "engine/data/Registry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Game.h"

namespace haul {

void RegisterAllComponents() {
    [[maybe_unused]] ComponentRegistry& r = ComponentRegistry::Instance();
    r.Add<Canvas>();
    r.Add<RectTransform>();
    r.Add<Image>();
    r.Add<Text>();
    r.Add<Button>();
    r.Add<Animator>();
}

}  // namespace haul
