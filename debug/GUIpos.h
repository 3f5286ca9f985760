#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// A small scrollable debug panel: a 100 x 100 view at (10, 300) onto a
// 220 x 200 content area with a labelled button at each corner. The panel is
// in screen pixels, never scaled. The buttons do nothing.
class GUIpos : public haul::Component {
    HAUL_COMPONENT(GUIpos)
  public:
    // The content's scroll offset in GUI pixels; scene data may give a
    // starting value, each drawing replaces it with what the GUI returns.
    haul::Vec2 scrollPosition{0, 0};

    void OnGUI() override;

    static void Describe(haul::TypeBuilder<GUIpos>& t);
};
