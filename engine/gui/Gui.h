#pragma once
// The immediate-mode GUI as components see it, for use inside OnGUI only.
// Rectangles are GUI pixels, which are screen pixels (never scaled), with the
// origin at the top-left and y growing downwards. Outside a scroll view a
// rectangle is in screen coordinates; inside one it is in the coordinates of
// the view's content.
#include "engine/core/Math.h"

namespace haul {

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Gui {
    // Width of a scroll view's scrollbars. A view shows a scrollbar on each
    // axis its content overflows, along its right and bottom edges, drawn
    // over the content: the content shows through the whole view and scrolls
    // at most content size − view size on each axis, so at the far end its
    // last pixels sit at the view's edges. Presses in a bar's strip work the
    // bar; only its thumb is drawn.
    static constexpr float kScrollbarSize = 14.0f;
    // A finger that moves this far after pressing inside a view drags its
    // content instead of pressing the button under it.
    static constexpr float kDragThreshold = 10.0f;

    // Begins a view at `view` (screen rectangle in the enclosing coordinates)
    // onto `content`, whose top-left shows at the view's top-left when the
    // scroll position is (0, 0). Returns the scroll position to keep for the
    // next frame: the one given, clamped, unless a scrollbar or a finger moved
    // it this frame. Every BeginScrollView needs an EndScrollView.
    static Vec2 BeginScrollView(GuiRect view, Vec2 scrollPosition, GuiRect content);
    static void EndScrollView();

    // True on the frame a press that began on the button is released on it.
    // Buttons of one view (or of the screen) are told apart by their labels.
    static bool Button(GuiRect rect, const char* label);
    // The same, told apart by `id` (and the view) instead of the label, for
    // buttons that share a label ("+" on every line of a list).
    static bool Button(GuiRect rect, const char* label, int id);
    // Text, left-aligned and centred vertically in the rectangle, clipped to it.
    static void Label(GuiRect rect, const char* text);
    // A filled rectangle (a backdrop that keeps labels readable over the scene).
    static void Box(GuiRect rect, Color color);
};

}  // namespace haul
