#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldTypes.h"

namespace haul {

class GameObject;
class RectTransform;

// Lays the active children out in centred rows, so a row of buttons made at
// run time sits evenly and closes up when one is hidden. With `perRow` set,
// at most that many share a row and the rest go on rows below (each row
// centred on its own, the block of rows centred in the parent), so buttons
// keep a size a finger can hit on a narrow screen. Works on the children's
// anchoredPosition (x, and y when there are rows); each child keeps its own
// size, and a row is as tall as its tallest child.
class HorizontalLayoutGroup : public Component {
    HAUL_COMPONENT(HorizontalLayoutGroup)
  public:
    float spacing = 24;     // reference pixels between children in a row
    int perRow = 0;         // children a row holds at most; 0: one row for all
    float rowSpacing = 24;  // reference pixels between rows

    void Update() override { Arrange(); }
    void Arrange();
    // The children or their rects changed: they are looked up again at the
    // next Arrange (a child's RectTransform calls this as it comes and goes).
    void ChildrenChanged() { childrenStale_ = true; }
    void OnTransformChildrenChanged() override { ChildrenChanged(); }

    static void Describe(TypeBuilder<HorizontalLayoutGroup>& t);

  private:
    // The children with a rect, in order; whether each is shown is read at
    // each Arrange.
    struct Child {
        GameObject* object;
        RectTransform* rect;
    };
    void FindChildren();
    template <class F>
    void ForEachLaidOut(F&& f);

    std::vector<Child> laidOut_;
    bool childrenStale_ = true;
};

}  // namespace haul
