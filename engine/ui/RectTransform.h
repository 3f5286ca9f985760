#pragma once
// Screen-space layout. Everything here uses a top-left origin with y growing
// downwards, like the touch position: an anchor y of 0 is the top edge of the
// parent rect, and a positive anchoredPosition.y moves a rect down.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

namespace haul {

class GameObject;

// x, y of the top-left corner, then width and height.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // Half-open, so two rects that share an edge never both contain a point.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The layout space of one UI object: its rect in its own layout units
// (reference pixels, before any scale) and the map from there to screen pixels.
struct UiFrame {
    Rect local;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    float alpha = 1;

    Vec2 ToScreen(Vec2 p) const { return offset + scale * p; }
    Rect ScreenRect() const;
};

// A rect placed inside its parent's rect. The parent is the nearest ancestor
// with a RectTransform, or the canvas (the whole screen) above them.
//   anchor rect = the parent rect between anchorMin and anchorMax
//   size        = anchor rect size + sizeDelta
//   pivot point = the anchor rect's point at `pivot` + anchoredPosition
// The object's Transform local position (x, y) moves the rect and everything
// under it by that many reference pixels; its local scale (x, y) scales them
// about the pivot point; its local z rotation turns the object's own image
// about the rect's centre (counter-clockwise on screen for a positive angle,
// children not included); `alpha` fades it and everything under it.
class RectTransform : public Component {
    HAUL_COMPONENT(RectTransform)
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // reference pixels
    Vec2 sizeDelta{100, 100};     // reference pixels
    float alpha = 1;

    // Screen pixels, through the parent chain and the canvas scale.
    Rect ScreenRect() const;
    // The screen-pixel position of the pivot.
    Vec2 position() const;
    // Moves the rect so that its pivot lands on this screen pixel; z is ignored.
    void SetPosition(Vec3 screenPx);

    // This rect's frame inside a parent frame.
    UiFrame LayoutIn(const UiFrame& parent) const;

    // A layout group on the parent keeps its children's rects: these tell it.
    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<RectTransform>& t);
};

// The frame of a canvas on a screen of this size.
UiFrame CanvasFrame(float screenWidth, float screenHeight, float match);
// The layout frame of an object: its own rect when it has a RectTransform,
// otherwise the one it sits in. Walks up to the nearest canvas (or the
// screen, scaled as a default canvas would, when there is none).
UiFrame FrameOf(const GameObject& object);

}  // namespace haul
