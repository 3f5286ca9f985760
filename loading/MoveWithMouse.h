#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"
#include "engine/physics/Physics.h"
#include "engine/render/LineRenderer.h"

// Drag-and-drop of the held item: it follows the finger's movement across the
// drag surface (layer "MouseControl"); a ray straight down looks for a landing
// place within 10 units, marked by the aim line and the marker sphere; letting
// go over one hands the item to physics. Seen from above the item hides the
// marks right under it, so the landing outline (a closed line, when given)
// rings the item's footprint a little wider than it, where it will land.
class MoveWithMouse : public haul::Component {
    HAUL_COMPONENT(MoveWithMouse)
  public:
    haul::Ref<haul::Transform> Damga;  // the held item, none when empty
    haul::LayerMask lineRendererMask;
    haul::Ref<haul::Transform> targetSphere;
    haul::Ref<haul::LineRenderer> _lineRenderer;
    haul::Ref<haul::LineRenderer> landingOutline;  // optional

    void Update() override { Moving(); }

    bool dragging() const { return FirstTouch; }
    bool canDrop() const { return droppable; }

    static void Describe(haul::TypeBuilder<MoveWithMouse>& t);

  private:
    void Moving();
    void rayForTarget();
    void hideObjects();
    void outlineLanding();

    bool FirstTouch = false;
    haul::Vec3 MousePos{0};
    haul::Vec3 MousePosFollow{0};
    bool droppable = false;
    haul::RaycastHit Hit;
};
