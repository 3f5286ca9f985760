// FindUiCenter: the scripted tap's lookup of a UI object.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Runtime.h"

namespace haul {
namespace {

using uitest::UiEngine;

TEST(FindUiCenterTest, NamesPathsAndTheKthActiveMatch) {
    UiEngine ui;
    GameObject* canvas = ui.MakeCanvas("Canvas");
    RectTransform* holder = ui.MakeRect("Holder", canvas, {0, 1000}, {1080, 200});
    ui.MakeRect("Slot", &holder->gameObject(), {0, 0}, {100, 100});
    ui.MakeRect("Slot", &holder->gameObject(), {200, 0}, {100, 100})->gameObject().SetActive(false);
    ui.MakeRect("Slot", &holder->gameObject(), {400, 0}, {100, 100});
    ui.MakeRect("Slot", canvas, {0, 0}, {20, 20});  // another branch, later in order
    // Same name without a rect: not UI, never found.
    ui.engine->scene().CreateObject("Plain");

    struct Case {
        const char* target;
        std::optional<Vec2> centre;
    };
    const Case cases[] = {
        {"Slot", Vec2(50, 1050)},
        {"Slot#0", Vec2(50, 1050)},
        {"Slot#1", Vec2(450, 1050)},  // the inactive one is not counted
        {"Slot#2", Vec2(10, 10)},
        {"Slot#3", std::nullopt},
        {"Holder/Slot#1", Vec2(450, 1050)},
        {"Canvas/Slot", Vec2(10, 10)},
        {"Canvas/Holder/Slot", Vec2(50, 1050)},
        {"Other/Slot", std::nullopt},
        {"Holder", Vec2(540, 1100)},
        {"Plain", std::nullopt},
        {"Slot#x", std::nullopt},  // not a count: the whole text is the name
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Vec2> found = FindUiCenter(*ui.engine, c.target);
        ASSERT_EQ(found.has_value(), c.centre.has_value()) << c.target;
        if (found) {
            EXPECT_EQ(*found, *c.centre) << c.target;
        }
    }
}

TEST(FindUiCenterTest, CentreFollowsTheScreenSize) {
    UiEngine ui(540, 960);
    GameObject* canvas = ui.MakeCanvas("Canvas");
    ui.MakeRect("Go", canvas, {100, 200}, {300, 100});
    EXPECT_EQ(FindUiCenter(*ui.engine, "Go"), std::optional<Vec2>(Vec2(125, 125)));
}

// The canvases the UI walks, in drawing order, follow every change of the
// tree, though the tree is walked again only after one: a canvas made, its
// component added to an object that was there, switched off, its object
// hidden, moved under another, destroyed; a sort order changed on its own.
TEST(UiCanvasOrderTest, TheCanvasesFollowEveryChangeOfTheTree) {
    UiEngine ui;
    auto order = [&] {
        std::string names;
        ui.ui->ForEachUiObject(*ui.engine, [&](GameObject& o, const UiFrame&, bool) {
            if (o.GetComponent<Canvas>()) names += o.name();
        });
        return names;
    };
    GameObject* a = ui.MakeCanvas("A");
    GameObject* b = ui.MakeCanvas("B");
    GameObject* d = ui.engine->scene().CreateObject("D");
    EXPECT_EQ(order(), "AB");
    GameObject* c = ui.MakeCanvas("C", -1);
    EXPECT_EQ(order(), "CAB");
    c->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(order(), "AB");
    d->AddComponent<Canvas>();
    EXPECT_EQ(order(), "ABD");
    a->SetActive(false);
    EXPECT_EQ(order(), "BD");
    a->SetActive(true);
    d->transform().SetParent(&a->transform());
    EXPECT_EQ(order(), "ADB");
    a->GetComponent<Canvas>()->sortOrder = 5;
    EXPECT_EQ(order(), "DBA");
    Destroy(b);
    ui.Frames(1);
    EXPECT_EQ(order(), "DA");
}

}  // namespace
}  // namespace haul
