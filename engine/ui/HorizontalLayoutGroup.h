#pragma once
#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

namespace haul {

// Lays the active children out in a centred row, so a row of buttons made at
// run time sits evenly and closes up when one is hidden. Works on the
// children's anchoredPosition.x; each child keeps its own size.
class HorizontalLayoutGroup : public Component {
    HAUL_COMPONENT(HorizontalLayoutGroup)
  public:
    float spacing = 24;  // reference pixels between children

    void Update() override { Arrange(); }
    void Arrange();

    static void Describe(TypeBuilder<HorizontalLayoutGroup>& t);
};

}  // namespace haul
