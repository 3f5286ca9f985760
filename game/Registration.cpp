#include "engine/data/Registry.h"
#include "game/Game.h"

namespace haul {

void RegisterAllComponents() {
    [[maybe_unused]] ComponentRegistry& r = ComponentRegistry::Instance();
}

}  // namespace haul
