#pragma once
#include "engine/core/Collision.h"
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

// Carried by every cargo item: its kind, and its loss when it lands on the
// ground tagged "Respawn".
class ItemData : public haul::Component {
    HAUL_COMPONENT(ItemData)
  public:
    int Id = 0;
    // Items lost since the loading scene last started (for run summaries).
    static int lostCount;

    void OnCollisionEnter(const haul::Collision& collision) override;

    static void Describe(haul::TypeBuilder<ItemData>& t);

  private:
    bool droppedBefore = false;
};
