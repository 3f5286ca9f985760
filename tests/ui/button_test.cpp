// Buttons driven by the primary touch through the headless platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "UiTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Assets.h"
#include "engine/data/Registry.h"
#include "engine/data/SceneDump.h"

namespace haul {
namespace {

using uitest::UiEngine;

// The bound target of the fixture's buttons.
class ClickCounter : public Component {
    HAUL_COMPONENT(ClickCounter)
  public:
    int clicks = 0;
    void Count() { ++clicks; }
    // Throws so that a test can see whether a click carries on past a failing binding.
    void Fail() { throw std::runtime_error("bound method broke"); }
    // Bindings find methods by these names, and the log reports a failure as "ClickCounter.Fail".
    static void Describe(TypeBuilder<ClickCounter>& t) {
        t.Method("Count", &ClickCounter::Count);
        t.Method("Fail", &ClickCounter::Fail);
    }
};

// Writes down what the primary touch looked like in each Update.
class TouchWatcher : public Component {
    HAUL_COMPONENT(TouchWatcher)
  public:
    // One entry per Update. A watcher added before the first frame has entry i for frame i.
    std::vector<bool> held;
    // Counts frames that report a press, so a touch held over several frames should still add one.
    int presses = 0;
    void Update() override {
        held.push_back(Input::TouchHeld());
        if (Input::TouchPressed()) ++presses;
    }
};

class ButtonSceneTest : public ::testing::Test {
  protected:
    // Order matters: the component types are registered and the assets attached before the scene
    // loads, since loading needs both. The load finishes within the call, so the objects can be
    // looked up without running a frame.
    void SetUp() override {
        uitest::RegisterUiTypes();
        ComponentRegistry::Instance().Add<ClickCounter>();
        // The fixture sits next to this file.
        auto dir = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "ui";
        assets = std::make_unique<AssetDatabase>(dir.string());
        assets->Attach(*ui.engine);
        ui.engine->LoadSceneNow(0);
        counter = ui.engine->scene().Find("Counter")->GetComponent<ClickCounter>();
        play = ui.engine->scene().Find("Canvas/Play");
    }

    // The Play button: 400×160 at the bottom centre, 100 px up.
    static constexpr Vec2 kPlayCentre{540, 1740};

    UiEngine ui;
    std::unique_ptr<AssetDatabase> assets;
    ClickCounter* counter = nullptr;
    GameObject* play = nullptr;
};

TEST_F(ButtonSceneTest, TapRunsEveryBindingOnceEvenWhenOneThrows) {
    Log::Capture log;
    // The name goes through the resolver set in UiEngine, which turns "Play" into the centre of
    // its rect.
    ui.platform->QueueTap(2, "Play");
    ui.Frames(6);
    EXPECT_EQ(counter->clicks, 1);
    // The failing binding ran first, was logged with its name, and did not stop the next.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("ClickCounter.Fail"));
    EXPECT_TRUE(log.Contains("bound method broke"));
}

TEST_F(ButtonSceneTest, ClickNeedsPressAndReleaseInside) {
    struct Case {
        const char* what;
        Vec2 down, move;
        int clicks;
    };
    // Play covers x 340 to 740 and y 1660 to 1900. Moving 150 right gives x 690, still inside,
    // while y 1500 is above the top. The last case touches x 740 exactly, which counts as outside:
    // the right edge is not part of the rect.
    const Case cases[] = {
        {"press and release inside", kPlayCentre, kPlayCentre + Vec2(150, 0), 1},
        {"press inside, release outside", kPlayCentre, {540, 1500}, 0},
        {"press outside, release inside", {540, 1500}, kPlayCentre, 0},
        {"press just past the right edge", {740, 1740}, {740, 1740}, 0},
    };
    for (const Case& c : cases) {
        counter->clicks = 0;
        // Queued frames are absolute, so each case counts from the current one. The release at f +
        // 3 falls within the five frames run, f to f + 4, and no touch leaks into the next case.
        int f = ui.frame();
        ui.platform->QueueDown(f, c.down);
        ui.platform->QueueMove(f + 2, c.move);
        ui.platform->QueueUp(f + 3);
        ui.Frames(5);
        EXPECT_EQ(counter->clicks, c.clicks) << c.what;
    }
}

// Leaving the rect does not cancel the press. What counts is where the touch is at release: it is
// outside in frame 2, back in frame 3 and lifted in frame 4.
TEST_F(ButtonSceneTest, DraggingOffAndBackOnStillClicks) {
    ui.platform->QueueDown(1, kPlayCentre);
    ui.platform->QueueMove(2, {540, 1000});
    ui.platform->QueueMove(3, kPlayCentre);
    ui.platform->QueueUp(4);
    ui.Frames(6);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(ButtonSceneTest, HiddenButtonsDoNotClick) {
    // "Locked" starts inactive: a touch on its rect does nothing.
    ui.platform->QueueDown(1, {140, 140});
    ui.platform->QueueUp(2);
    // Play hidden while it is held: the release does not click it.
    ui.platform->QueueDown(4, kPlayCentre);
    ui.platform->QueueUp(6);
    // Runs frames 0 to 4, so the second touch is already down on Play when it is hidden. The next
    // three frames include the release at 6.
    ui.Frames(5);
    play->SetActive(false);
    ui.Frames(3);
    EXPECT_EQ(counter->clicks, 0);
    // The module must also let go of the hidden button, not just skip its click.
    EXPECT_EQ(ui.ui->pressedButton(), nullptr);
}

// The taps at 1, 4 and 8 fall in frames 0 to 2, 3 to 5 and 6 to 9. The last one, with both
// switches back on, shows that the earlier zero came from the switches and not from taps that
// missed.
TEST_F(ButtonSceneTest, DisabledOrNonInteractableButtonsDoNotClick) {
    auto* button = play->GetComponent<Button>();
    button->interactable = false;
    ui.platform->QueueTap(1, "Play");
    ui.Frames(3);
    button->interactable = true;
    button->SetEnabled(false);
    ui.platform->QueueTap(4, "Play");
    ui.Frames(3);
    EXPECT_EQ(counter->clicks, 0);
    button->SetEnabled(true);
    ui.platform->QueueTap(8, "Play");
    ui.Frames(4);
    EXPECT_EQ(counter->clicks, 1);
}

// A button does not swallow the touch: other components still see it through Input. It is held in
// frames 1 to 3, and the release frame 4 already reads as not held.
TEST_F(ButtonSceneTest, TouchHeldOnAButtonStaysTheHeldTouchForEveryone) {
    auto* watcher = ui.engine->scene().CreateObject("Watcher")->AddComponent<TouchWatcher>();
    ui.platform->QueueDown(1, kPlayCentre);
    ui.platform->QueueUp(4);
    ui.Frames(6);
    const std::vector<bool> expected = {false, true, true, true, false, false};
    EXPECT_EQ(watcher->held, expected);
    EXPECT_EQ(watcher->presses, 1);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(ButtonSceneTest, HeldButtonIsTintedWhilePressed) {
    auto* button = play->GetComponent<Button>();
    ui.platform->QueueDown(1, kPlayCentre);
    ui.platform->QueueUp(3);
    // Frames 0 and 1 run, so the press has just been handled. The next two frames take in the
    // release at 3.
    ui.Frames(2);
    EXPECT_TRUE(button->held());
    EXPECT_EQ(button->tint(), button->pressedColor);
    ui.Frames(2);
    EXPECT_FALSE(button->held());
    EXPECT_EQ(button->tint(), button->normalColor);
}

TEST_F(ButtonSceneTest, DataFieldsAreReadAndDumpedWithTheirRect) {
    auto* meter = ui.engine->scene().Find("Canvas/Meter")->GetComponent<Image>();
    EXPECT_FLOAT_EQ(meter->fillAmount(), 1.0f);  // 1.4 in the file
    auto* label = ui.engine->scene().Find("Canvas/Play/Label")->GetComponent<Text>();
    EXPECT_EQ(label->text, "Play");
    EXPECT_TRUE(label->bold);
    // The struct names the horizontal part first, but the dumped text puts the vertical part
    // first, as in "middle-center" below.
    EXPECT_EQ(label->alignment, (TextAlignment{HorizontalAlign::Center, VerticalAlign::Middle}));

    std::string dump = DumpSceneJson(*ui.engine);
    EXPECT_NE(dump.find("\"path\": \"Canvas/Play\", \"activeSelf\": true"), std::string::npos);
    // Screen pixels as x, y, width, height: 540 - 200 = 340 and 1740 - 80 = 1660. The match is on
    // exact text, so spacing and number format count too.
    EXPECT_NE(dump.find("\"rect\": [340.0, 1660.0, 400.0, 160.0]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"alignment\": \"middle-center\""), std::string::npos);
}

// Overlapping buttons: the later one in the hierarchy is on top, and a
// canvas with a higher sortOrder is above both.
TEST(ButtonOrderTest, TopMostButtonUnderTheTouchWins) {
    UiEngine ui;
    // The overlay is created first, so hierarchy order alone would put it below Main. Only its
    // sortOrder lifts it to the top.
    GameObject* overlay = ui.MakeCanvas("Overlay", 1);
    GameObject* main = ui.MakeCanvas("Main", 0);
    std::vector<std::string> clicked;
    // The buttons share one rect, 100 to 400 both ways, so a tap at (250, 250) hits all three. The
    // listener copies name because the parameter is gone by the time it runs.
    auto makeButton = [&](const char* name, GameObject* canvas) {
        RectTransform* rt = ui.MakeRect(name, canvas, {100, 100}, {300, 300});
        rt->gameObject().AddComponent<Button>()->AddListener(
            [&clicked, name] { clicked.push_back(name); });
        return rt->gameObject().GetComponent<Button>();
    };
    makeButton("OverlayButton", overlay);
    makeButton("First", main);
    Button* second = makeButton("Second", main);

    auto tap = [&] {
        ui.platform->QueueDown(ui.frame(), {250, 250});
        ui.platform->QueueUp(ui.frame() + 1);
        ui.Frames(2);
    };
    tap();
    // Now below Main, so the later sibling "Second" wins.
    overlay->GetComponent<Canvas>()->sortOrder = -1;
    tap();
    // A disabled button does not block the touch, which falls through to "First".
    second->SetEnabled(false);
    tap();
    const std::vector<std::string> expected = {"OverlayButton", "Second", "First"};
    EXPECT_EQ(clicked, expected);
}

}  // namespace
}  // namespace haul
