#include "loading/ItemData.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "loading/TransportManager.h"

int ItemData::lostCount = 0;

void ItemData::OnCollisionEnter(const haul::Collision& collision) {
    if (droppedBefore) return;
    if (collision.tag() != "Respawn") return;
    TransportManager& manager = *TransportManager::handle;
    manager.ItemDropped(Id);
    auto& cargo = manager.allSpawnedObjectList;
    haul::Transform* self = &transform();
    cargo.erase(
        std::remove_if(cargo.begin(), cargo.end(),
                       [self](const haul::Ref<haul::Transform>& t) { return t.Get() == self; }),
        cargo.end());
    droppedBefore = true;
    ++lostCount;
    manager.changeFillBarAmount(Id, true);
    haul::Destroy(&gameObject(), 2.0f);
    // Off the truck, keeping its place in the world.
    transform().SetParent(nullptr);
}

void ItemData::Describe(haul::TypeBuilder<ItemData>& t) {
    t.State("Id", &ItemData::Id);
}
