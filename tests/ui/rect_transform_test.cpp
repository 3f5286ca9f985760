// Layout: anchors, pivot and size to screen pixels through the canvas scale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "engine/core/Runtime.h"
#include "engine/ui/HorizontalLayoutGroup.h"

namespace haul {
namespace {

using uitest::UiEngine;

// Checks UI layout from anchors down to screen pixels, with a fresh headless engine for each
// set-up. The first tests run one table of rects at two screen sizes; the next ones nest rects to
// show how canvas scale, transform scale and transform position add up, and how SetPosition undoes
// them. The last two drive HorizontalLayoutGroup, once by calling Arrange directly and once
// through engine frames, where the group has to notice changes among its children by itself.
struct LayoutCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect atReference;  // 1080×1920
    Rect atHalf;       // 540×960
};

// Size is the anchor span times the parent size plus sizeDelta; the pivot sits at the anchor point
// plus anchoredPosition, y down. For the bottom-right case the pivot is at (1080 - 10, 1920 - 10)
// = (1070, 1910), and taking off the whole 300×100 gives (770, 1810). With anchors apart, the
// pivot also picks the point between them: the stretched case is centred on 540 with width 1080 -
// 40, so it starts at 20.
const LayoutCase kCases[] = {
    {"centred default",
     {.5f, .5f},
     {.5f, .5f},
     {.5f, .5f},
     {0, 0},
     {100, 100},
     {490, 910, 100, 100},
     {245, 455, 50, 50}},
    {"top-left offset",
     {0, 0},
     {0, 0},
     {0, 0},
     {20, 30},
     {200, 80},
     {20, 30, 200, 80},
     {10, 15, 100, 40}},
    {"stretched with margins",
     {0, 0},
     {1, 1},
     {.5f, .5f},
     {0, 0},
     {-40, -40},
     {20, 20, 1040, 1880},
     {10, 10, 520, 940}},
    {"bottom-right, pivot in its corner",
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {300, 100},
     {770, 1810, 300, 100},
     {385, 905, 150, 50}},
    {"top bar across the width",
     {0, 0},
     {1, 0},
     {.5f, 0},
     {0, 0},
     {0, 150},
     {0, 0, 1080, 150},
     {0, 0, 540, 75}},
    {"bottom-centre, pivot top, moved up",
     {.5f, 1},
     {.5f, 1},
     {.5f, 0},
     {0, -200},
     {400, 160},
     {340, 1720, 400, 160},
     {170, 860, 200, 80}},
};

void ExpectRect(const Rect& expected, const Rect& actual, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-3f) << what;
    EXPECT_NEAR(actual.h, expected.h, 1e-3f) << what;
}

// `expected` picks which column of the table to compare with, so both sizes run the same inputs.
// All cases are siblings on one canvas, each laid out against the canvas and not against the
// others.
void CheckCasesAt(int width, int height, Rect LayoutCase::*expected) {
    UiEngine ui(width, height);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    for (const LayoutCase& c : kCases) {
        GameObject* o = ui.engine->scene().CreateObject(c.what, &canvas->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        ExpectRect(c.*expected, rt->ScreenRect(), c.what);
    }
}

TEST(RectTransformTest, LayoutAtTheReferenceSize) {
    CheckCasesAt(1080, 1920, &LayoutCase::atReference);
}

TEST(RectTransformTest, LayoutAtHalfTheReferenceSize) {
    CheckCasesAt(540, 960, &LayoutCase::atHalf);
}

TEST(RectTransformTest, CanvasScaleBlendsWidthAndHeightRatios) {
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(1080, 1920, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(540, 960, 0.5f), 0.5f);
    // A taller phone: by width, by height, and their geometric mean.
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(1080, 2400, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(1080, 2400, 1.0f), 1.25f);
    // The ratios are 1 and 1.25; their geometric mean is about 1.118, and the tolerance is tight
    // enough to reject the plain average 1.125.
    EXPECT_NEAR(Canvas::ScaleFor(1080, 2400, 0.5f), std::sqrt(1.25f), 1e-5f);
}

TEST(RectTransformTest, ChildIsLaidOutInItsParentRectAndParentScale) {
    UiEngine ui(540, 960);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    RectTransform* panel = ui.MakeRect("Panel", canvas, {100, 200}, {400, 300});
    // Child fills the right half of the panel, 10 reference px inside.
    GameObject* childObj = ui.engine->scene().CreateObject("Half", &panel->transform());
    auto* child = childObj->AddComponent<RectTransform>();
    child->anchorMin = {0.5f, 0};
    child->anchorMax = {1, 1};
    child->sizeDelta = {-20, -20};
    // The panel is at (50, 100), 200×150 on screen. In reference pixels the child spans 200×300
    // less 20 each way, 180×280, starting at (210, 10) in the panel; halved, that is 90×140 at (50
    // + 105, 100 + 5).
    ExpectRect({155, 105, 90, 140}, child->ScreenRect(), "in the panel at half scale");

    // Doubling the panel's scale about its top-left pivot doubles the child
    // about that same point.
    panel->transform().SetLocalScale({2, 2, 1});
    ExpectRect({50, 100, 400, 300}, panel->ScreenRect(), "scaled panel");
    // The panel's 2 cancels the canvas's 0.5, so the child's reference offset (210, 10) and size
    // now apply unscaled from (50, 100).
    ExpectRect({260, 110, 180, 280}, child->ScreenRect(), "child of the scaled panel");
}

TEST(RectTransformTest, SetPositionPutsThePivotOnTheScreenPoint) {
    UiEngine ui(540, 960);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    RectTransform* panel = ui.MakeRect("Panel", canvas, {100, 200}, {400, 300});
    panel->transform().SetLocalScale({2, 2, 1});
    GameObject* markerObj = ui.engine->scene().CreateObject("Marker", &panel->transform());
    auto* marker = markerObj->AddComponent<RectTransform>();
    // On screen this stays 40 pixels: 40 × 0.5 for the canvas × 2 for the panel.
    marker->sizeDelta = {40, 40};

    // The point is in screen pixels, so it has to be taken back through both scales; the non-zero
    // z must not disturb x and y.
    marker->SetPosition({300, 700, 12.5f});
    EXPECT_NEAR(marker->position().x, 300, 1e-3f);
    EXPECT_NEAR(marker->position().y, 700, 1e-3f);
    // Centre pivot: the rect is centred there, at the panel's doubled scale.
    ExpectRect({280, 680, 40, 40}, marker->ScreenRect(), "marker");
}

TEST(RectTransformTest, TransformPositionMovesTheRectAndItsChildren) {
    UiEngine ui(540, 960);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    RectTransform* panel = ui.MakeRect("Panel", canvas, {100, 200}, {400, 300});
    GameObject* childObj = ui.engine->scene().CreateObject("Child", &panel->transform());
    auto* child = childObj->AddComponent<RectTransform>();
    child->sizeDelta = {40, 40};
    // Default anchors and pivot are the centre: the panel's middle is (150, 175) on screen, and
    // half of the 20 pixel size comes off each way.
    ExpectRect({140, 165, 20, 20}, child->ScreenRect(), "child before the move");
    // Reference pixels, y down: 60 right and 40 down is 30 and 20 at half scale.
    panel->transform().SetLocalPosition({60, 40, 0});
    ExpectRect({80, 120, 200, 150}, panel->ScreenRect(), "moved panel");
    ExpectRect({170, 185, 20, 20}, child->ScreenRect(), "child moves with it");
    // position() is the pivot on screen, here the panel's top-left corner, so it equals the rect's
    // x and includes the transform's offset.
    EXPECT_NEAR(panel->position().x, 80, 1e-3f);
    // SetPosition still puts the pivot on the screen point.
    child->SetPosition({300, 400, 0});
    EXPECT_NEAR(child->position().x, 300, 1e-3f);
    EXPECT_NEAR(child->position().y, 400, 1e-3f);
}

TEST(RectTransformTest, ObjectsWithoutARectPassTheirParentRectThrough) {
    UiEngine ui(1080, 1920);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    RectTransform* panel = ui.MakeRect("Panel", canvas, {100, 200}, {400, 300});
    // This object gets no RectTransform, so the child's anchors have to stretch over the panel's
    // rect, the nearest one above it.
    GameObject* group = ui.engine->scene().CreateObject("Group", &panel->transform());
    GameObject* fillObj = ui.engine->scene().CreateObject("Fill", &group->transform());
    auto* fill = fillObj->AddComponent<RectTransform>();
    fill->anchorMin = {0, 0};
    fill->anchorMax = {1, 1};
    fill->sizeDelta = {0, 0};
    ExpectRect({100, 200, 400, 300}, fill->ScreenRect(), "fill through a plain group");
}

// A row of buttons and its rows: each row centred, the rows stacked and
// centred as a block, a hidden child closing up its row.
TEST(HorizontalLayoutGroupTest, LaysChildrenOutInCentredRows) {
    struct RowCase {
        const char* what;
        int perRow;
        int hidden;                   // index of a hidden child, -1 for none
        std::vector<Vec2> positions;  // the active children's anchoredPosition
    };
    // Five 100 x 50 children, 10 apart, rows 20 apart.
    const RowCase cases[] = {
        {"one row", 0, -1, {{-220, 7}, {-110, 7}, {0, 7}, {110, 7}, {220, 7}}},
        {"rows of three, the last one centred",
         3,
         -1,
         {{-110, -35}, {0, -35}, {110, -35}, {-55, 35}, {55, 35}}},
        {"rows of three, one hidden: four left",
         3,
         1,
         {{-110, -35}, {0, -35}, {110, -35}, {0, 35}}},
        {"one a row", 1, 3, {{0, -105}, {0, -35}, {0, 35}, {0, 105}}},
        {"more a row than there are", 9, -1, {{-220, 7}, {-110, 7}, {0, 7}, {110, 7}, {220, 7}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        UiEngine ui(1080, 1920);
        GameObject* canvas = ui.MakeCanvas("Canvas");
        auto* group = canvas->AddComponent<HorizontalLayoutGroup>();
        group->spacing = 10;
        group->rowSpacing = 20;
        group->perRow = c.perRow;
        std::vector<RectTransform*> children;
        for (int i = 0; i < 5; ++i) {
            GameObject* o = ui.engine->scene().CreateObject("Child", &canvas->transform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->sizeDelta = {100, 50};
            // The 7 shows whether y was touched: a single row keeps it, while several rows
            // overwrite it with their own heights.
            rt->anchoredPosition = {0, 7};
            // Hidden children stay out of the list, which lines it up with `positions`, where only
            // active ones appear.
            if (i == c.hidden)
                o->SetActive(false);
            else
                children.push_back(rt);
        }
        // Five in a row are 5 × 100 + 4 × 10 = 540 wide, so the first centre is at -270 + 50 =
        // -220 and the next ones 110 further. Rows are 50 + 20 = 70 apart: two lie at -35 and 35,
        // four at -105 to 105. A perRow of 0, or one above the child count, gives a single row.
        group->Arrange();
        ASSERT_EQ(children.size(), c.positions.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_NEAR(children[i]->anchoredPosition.x, c.positions[i].x, 1e-3f) << i;
            EXPECT_NEAR(children[i]->anchoredPosition.y, c.positions[i].y, 1e-3f) << i;
        }
    }
}

// The group keeps its children's rects between frames; children made,
// destroyed, re-parented in and out, and rects added to or taken from a child
// are laid out at the next frame as if the group looked them all up again.
TEST(HorizontalLayoutGroupTest, RowFollowsChildrenThatComeAndGo) {
    UiEngine ui(1080, 1920);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    // A canvas without a layout group, to take a child out of the row while keeping it alive.
    GameObject* elsewhere = ui.MakeCanvas("Elsewhere");
    auto* group = canvas->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    auto child = [&](const char* name, GameObject* parent) {
        GameObject* o = ui.engine->scene().CreateObject(name, &parent->transform());
        o->AddComponent<RectTransform>()->sizeDelta = {100, 50};
        return o;
    };
    GameObject* a = child("A", canvas);
    GameObject* b = child("B", canvas);
    GameObject* c = nullptr;
    GameObject* plain = nullptr;
    // Lays out A and B once before the first change, so the steps act on a group that already
    // holds its children's rects.
    ui.Frames(1);

    struct Step {
        const char* what;
        std::function<void()> change;
        // Pointers to the variables, not to the objects: the table is built while `c` and `plain`
        // are still null, and the steps fill them in later.
        std::vector<std::pair<GameObject**, float>> row;  // each laid-out child's x
    };
    // The steps build on each other, so their order matters. Widths of 210, 320 and 430 for two,
    // three and four children put the first centre at -55, -110 and -165. A child that comes back
    // goes to the end of the row, so B then follows C.
    const Step steps[] = {
        {"a child made", [&] { c = child("C", canvas); }, {{&a, -110}, {&b, 0}, {&c, 110}}},
        {"one re-parented away",
         [&] { b->transform().SetParent(&elsewhere->transform()); },
         {{&a, -55}, {&c, 55}}},
        {"and back, at the end",
         [&] { b->transform().SetParent(&canvas->transform()); },
         {{&a, -110}, {&c, 0}, {&b, 110}}},
        {"a child without a rect",
         [&] { plain = ui.engine->scene().CreateObject("Plain", &canvas->transform()); },
         {{&a, -110}, {&c, 0}, {&b, 110}}},
        {"given one",
         [&] {
             plain->AddComponent<RectTransform>()->sizeDelta = {100, 50};
         },
         {{&a, -165}, {&c, -55}, {&b, 55}, {&plain, 165}}},
        {"a child's rect removed",
         [&] { Destroy(c->GetComponent<RectTransform>()); },
         {{&a, -110}, {&b, 0}, {&plain, 110}}},
        {"a child destroyed", [&] { Destroy(a); }, {{&b, -55}, {&plain, 55}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ui.Frames(2);  // a destroy happens at the end of the first
        // Only objects named in the row are dereferenced; A is in no row once it has been
        // destroyed.
        for (auto [object, x] : step.row) {
            auto* rect = (*object)->GetComponent<RectTransform>();
            // Stops the test before a missing rect is read through a null pointer.
            ASSERT_TRUE(rect) << (*object)->name();
            EXPECT_NEAR(rect->anchoredPosition.x, x, 1e-3f) << (*object)->name();
        }
    }
}

}  // namespace
}  // namespace haul
