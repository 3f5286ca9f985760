// Scrollbar layout and finger dragging of a scroll view, without the GUI.
#include <gtest/gtest.h>

#include "engine/gui/ScrollView.h"

namespace haul {
namespace {

// Calls ScrollLayout and ScrollDrag directly with plain numbers, with no engine or frames behind
// them. The layout tests compare the bars, inner size and furthest scroll worked out from a view
// and content size. The drag tests pass one ScrollDrag a pointer per call, each call standing for
// a frame. It remembers the press and the grab between calls, so their order matters.
constexpr float kBar = Gui::kScrollbarSize;

struct LayoutCase {
    const char* name;
    Vec2 view, content;
    bool horizontal, vertical;
    Vec2 drag, maxScroll;
};

// The bars lie over the content, so a bar on one axis never narrows the
// other: each axis scrolls until the content's end meets the view's edge.
const LayoutCase kLayouts[] = {
    {"content fits", {100, 100}, {50, 60}, false, false, {100, 100}, {0, 0}},
    {"content exactly the view", {100, 100}, {100, 100}, false, false, {100, 100}, {0, 0}},
    {"taller only", {100, 100}, {80, 150}, false, true, {100 - kBar, 100}, {0, 50}},
    {"wider only", {100, 100}, {150, 80}, true, false, {100, 100 - kBar}, {50, 0}},
    {"taller, and as wide as the view under its bar",
     {100, 100},
     {100, 150},
     false,
     true,
     {100 - kBar, 100},
     {0, 50}},
    {"wider, and as tall as the view under its bar",
     {100, 100},
     {150, 90},
     true,
     false,
     {100, 100 - kBar},
     {50, 0}},
    {"the debug panel", {100, 100}, {220, 200}, true, true, {100 - kBar, 100 - kBar}, {120, 100}},
};

TEST(ScrollLayout, ShowsABarPerOverflowingAxisAndScrollsToTheContentsEnd) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        ScrollLayout l = ScrollLayout::For(c.view, c.content, kBar);
        EXPECT_EQ(l.horizontalBar, c.horizontal);
        EXPECT_EQ(l.verticalBar, c.vertical);
        EXPECT_EQ(l.dragSize, c.drag);
        EXPECT_EQ(l.maxScroll, c.maxScroll);
        // At the far end the content's edge meets the view's edge.
        EXPECT_EQ(l.maxScroll + c.view, glm::max(c.content, c.view));
    }
}

TEST(ScrollLayout, ClampKeepsTheScrollBetweenZeroAndTheMaximum) {
    ScrollLayout l = ScrollLayout::For({100, 100}, {220, 200}, kBar);
    EXPECT_EQ(l.Clamp({-5, -7}), Vec2(0, 0));
    EXPECT_EQ(l.Clamp({1000, 1000}), l.maxScroll);
    EXPECT_EQ(l.Clamp({20, 1000}), Vec2(20, l.maxScroll.y));
}

GuiPointer Pointer(bool down, bool pressed, Vec2 p) {
    GuiPointer g;
    g.down = down;
    g.present = true;
    g.pressed = pressed;
    g.position = p;
    return g;
}

class ScrollDragTest : public ::testing::Test {
  protected:
    const GuiRect inner{10, 300, 86, 86};
    ScrollDrag drag;
};

TEST_F(ScrollDragTest, ContentFollowsTheFingerOnceItMovesPastTheThreshold) {
    const Vec2 scroll{5, 5};
    // The result holds a scroll only while the content is grabbed; an empty one means the drag has
    // no say in the position.
    EXPECT_FALSE(drag.Update(Pointer(true, true, {50, 350}), inner, scroll));
    // Short of the threshold: still a press, not a drag.
    EXPECT_FALSE(
        drag.Update(Pointer(true, false, {50, 350 - Gui::kDragThreshold + 1}), inner, scroll));
    EXPECT_FALSE(drag.dragging());

    auto grabbed = drag.Update(Pointer(true, false, {50, 338}), inner, scroll);
    ASSERT_TRUE(grabbed);
    EXPECT_TRUE(drag.startedThisFrame());
    EXPECT_EQ(*grabbed, scroll);  // no jump by the threshold

    // The finger has moved 20 px left and up since the grab at (50, 338), which turns scroll {5,
    // 5} into {25, 25}.
    auto followed = drag.Update(Pointer(true, false, {30, 318}), inner, scroll);
    ASSERT_TRUE(followed);
    EXPECT_FALSE(drag.startedThisFrame());
    EXPECT_EQ(*followed, scroll + Vec2(20, 20));

    EXPECT_FALSE(drag.Update(Pointer(false, false, {30, 318}), inner, scroll));
    EXPECT_FALSE(drag.dragging());
}

TEST_F(ScrollDragTest, APressOutsideTheInnerRectangleNeverDrags) {
    // On the vertical scrollbar, which lies just right of the inner rectangle.
    EXPECT_FALSE(drag.Update(Pointer(true, true, {103, 320}), inner, {0, 0}));
    // The finger moves 60 px, far past the threshold, but the press at x 103 began beyond the
    // inner edge at 96, and that decides it.
    EXPECT_FALSE(drag.Update(Pointer(true, false, {103, 380}), inner, {0, 0}));
    EXPECT_FALSE(drag.dragging());
}

}  // namespace
}  // namespace haul
