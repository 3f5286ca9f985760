// The GUI module driven through a headless engine: a component draws the
// debug panel's scroll view with a button at each corner of its content, and
// scripted touches press buttons, drag the content and move the scrollbars.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

constexpr GuiRect kView{10, 300, 100, 100};
constexpr GuiRect kContent{0, 0, 220, 200};
struct CornerButton {
    const char* label;
    GuiRect rect;
};
constexpr std::array<CornerButton, 4> kButtons{{{"Top-left", {0, 0, 100, 20}},
                                                {"Top-right", {120, 0, 100, 20}},
                                                {"Bottom-left", {0, 180, 100, 20}},
                                                {"Bottom-right", {120, 180, 100, 20}}}};
// Both axes overflow, so both bars show, over the content: it shows through
// the whole view and scrolls until its far end meets the view's edges.
constexpr Vec2 kMaxScroll{220 - kView.width, 200 - kView.height};
// The view less the bars' strips along its right and bottom edges, where a
// tap reaches the content (a press in a strip is the bar's).
constexpr GuiRect kTappable{10, 300, 100 - Gui::kScrollbarSize, 100 - Gui::kScrollbarSize};

struct Press {
    int frame;
    std::string label;
    // Equality over both fields lets a test compare the whole list at once, which checks the
    // number of presses, their order, frames and labels together.
    friend bool operator==(const Press&, const Press&) = default;
};

class ScrollPanel : public Component {
    HAUL_COMPONENT(ScrollPanel)
  public:
    void OnGUI() override {
        ++guiCalls;
        // The position goes in and the clamped or dragged one comes back; storing it is what
        // carries the scroll into the next frame.
        scrollPosition = Gui::BeginScrollView(kView, scrollPosition, kContent);
        for (const CornerButton& b : kButtons)
            if (Gui::Button(b.rect, b.label))
                presses.push_back({Engine::Current().frameCount(), b.label});
        Gui::EndScrollView();
    }

    Vec2 scrollPosition{0, 0};
    int guiCalls = 0;
    std::vector<Press> presses;
};

// Compares without a tolerance, which works because the expected coordinates are small whole
// numbers that a float holds exactly.
bool SameRect(const GuiRect& a, const GuiRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
std::string Show(const GuiRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + ")";
}
// The arguments are evaluated a second time for the message when the check fails, so they should
// have no side effects. A braced GuiRect needs parentheses around it, or the preprocessor splits
// it at its commas.
#define EXPECT_RECT(actual, expected) \
    EXPECT_TRUE(SameRect(actual, expected)) << Show(actual) << " vs " << Show(expected)

// Where a content rectangle lands on screen at a scroll position, and the
// middle of its part that a tap reaches.
GuiRect ScreenOf(const GuiRect& content, Vec2 scroll) {
    return {kView.x + content.x - scroll.x, kView.y + content.y - scroll.y, content.width,
            content.height};
}
Vec2 VisibleCentre(const GuiRect& content, Vec2 scroll) {
    GuiRect s = ScreenOf(content, scroll);
    float x0 = std::max(s.x, kTappable.x),
          x1 = std::min(s.x + s.width, kTappable.x + kTappable.width);
    float y0 = std::max(s.y, kTappable.y),
          y1 = std::min(s.y + s.height, kTappable.y + kTappable.height);
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

class GuiPanelTest : public ::testing::Test {
  protected:
    // Can be called several times in one test. Each call replaces the engine, platform, module and
    // panel, so pointers and records taken before it must not be used afterwards.
    void Start(int width = 1080, int height = 1920, Vec2 scroll = {0, 0}) {
        // One engine at a time: the old one must go before the next is made.
        engine_.reset();
        auto platform = std::make_unique<HeadlessPlatform>(width, height);
        // The engine takes over ownership of the platform, and of the module below, so the raw
        // pointers are fetched before the moves and last only as long as the engine.
        platform_ = platform.get();
        engine_ =
            std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(platform));
        auto module = std::make_unique<GuiModule>();
        gui_ = module.get();
        engine_->AddModule(std::move(module));
        panel_ = engine_->scene().CreateObject("Panel")->AddComponent<ScrollPanel>();
        // Set before any frame runs, so the first BeginScrollView already receives the wanted
        // scroll.
        panel_->scrollPosition = scroll;
        // The GUI finds windows under the finger from the frame before.
        Tick(2);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->RunFrame();
    }
    // Between frames the count is the number of the frame about to run, and OnGUI still sees that
    // same number during it. Touches queued for it are therefore handled by the next Tick.
    int nextFrame() const { return engine_->frameCount(); }

    void Down(Vec2 p) {
        platform_->QueueDown(nextFrame(), p);
        Tick();
    }
    void Move(Vec2 p) {
        platform_->QueueMove(nextFrame(), p);
        Tick();
    }
    void Up() {
        platform_->QueueUp(nextFrame());
        Tick();
    }

    // Finds the first widget with this text, so labels have to be unique within a frame. A missing
    // one throws, which fails the test with the label in the message.
    const GuiWidgetRecord& Widget(const std::string& text) const {
        for (const GuiWidgetRecord& w : gui_->widgets())
            if (w.text == text) return w;
        throw std::runtime_error("no widget '" + text + "' drawn");
    }
    const GuiScrollViewRecord& View() const {
        if (gui_->scrollViews().size() != 1) throw std::runtime_error("expected one scroll view");
        return gui_->scrollViews()[0];
    }

    std::unique_ptr<Engine> engine_;
    HeadlessPlatform* platform_ = nullptr;
    GuiModule* gui_ = nullptr;
    ScrollPanel* panel_ = nullptr;
};

TEST_F(GuiPanelTest, OnGUIRunsEveryFrameAndTheButtonsAreDrawn) {
    Start();
    Tick(5);
    // Two frames from Start and the five run here.
    EXPECT_EQ(panel_->guiCalls, 7);
    // All four are recorded although only "Top-left" shows at scroll 0: a widget outside the view
    // still gets a record.
    ASSERT_EQ(gui_->widgets().size(), kButtons.size());
    for (size_t i = 0; i < kButtons.size(); ++i) {
        EXPECT_EQ(gui_->widgets()[i].text, kButtons[i].label);
        EXPECT_EQ(gui_->widgets()[i].kind, GuiWidgetRecord::Kind::Button);
    }
    EXPECT_GT(gui_->drawnVertexCount(), 0);
    EXPECT_GT(gui_->drawnIndexCount(), 0);
    EXPECT_FALSE(gui_->drawsToScreen());
    EXPECT_TRUE(panel_->presses.empty());
}

TEST_F(GuiPanelTest, TappingAVisibleButtonPressesItOnceOnRelease) {
    // Each corner button, with the view scrolled so that it shows.
    const std::array<Vec2, 4> scrolls{
        {{0, 0}, {kMaxScroll.x, 0}, {0, kMaxScroll.y}, {kMaxScroll.x, kMaxScroll.y}}};
    for (size_t i = 0; i < kButtons.size(); ++i) {
        SCOPED_TRACE(kButtons[i].label);
        Start(1080, 1920, scrolls[i]);
        // Scroll i brings button i into view. For the last one, scroll {134, 114} puts the button
        // at {-4, 366}, of which x 10 to 96 shows, so the finger goes to (53, 376).
        Down(VisibleCentre(kButtons[i].rect, scrolls[i]));
        Tick(3);  // held
        EXPECT_TRUE(panel_->presses.empty());
        // Read before Up, which runs the frame and moves the count on.
        int releaseFrame = nextFrame();
        Up();
        Tick(3);
        EXPECT_EQ(panel_->presses, (std::vector<Press>{{releaseFrame, kButtons[i].label}}));
        EXPECT_EQ(panel_->scrollPosition, scrolls[i]);
    }
}

TEST_F(GuiPanelTest, ATapWithinOneFrameStillPressesOnce) {
    Start();
    Vec2 p = VisibleCentre(kButtons[0].rect, {0, 0});
    platform_->QueueDown(nextFrame(), p);
    platform_->QueueUp(nextFrame());
    // A press and a lift queued for one frame may be shown to the GUI on separate frames, so
    // several frames run and the checks leave out the frame number.
    Tick(4);
    ASSERT_EQ(panel_->presses.size(), 1u);
    EXPECT_EQ(panel_->presses[0].label, "Top-left");
}

TEST_F(GuiPanelTest, ButtonsScrolledOutOfTheViewCannotBePressed) {
    Start();
    // Where "Top-right" would be without the view cutting it off.
    GuiRect hidden = ScreenOf(kButtons[1].rect, {0, 0});
    // This is (150, 310), past the view's right edge at 110.
    Down({hidden.x + 20, hidden.y + 10});
    Up();
    Tick();
    EXPECT_TRUE(panel_->presses.empty());
    EXPECT_EQ(Widget("Top-right").visibleRect.width, 0);
}

TEST_F(GuiPanelTest, ScrollPositionPersistsAndMovesTheContent) {
    const Vec2 scroll{30, 40};
    Start(1080, 1920, scroll);
    Tick(3);
    EXPECT_EQ(panel_->scrollPosition, scroll);
    EXPECT_EQ(View().scroll, scroll);
    // The recorded screen rectangle is the unclipped one: scroll {30, 40} puts the button at {-20,
    // 260}, above and left of the view. The clipped part is in visibleRect.
    EXPECT_RECT(Widget("Top-left").screenRect, ScreenOf(kButtons[0].rect, scroll));
    EXPECT_RECT(Widget("Bottom-right").screenRect, ScreenOf(kButtons[3].rect, scroll));

    // A new position from the caller shows on the very frame it is given.
    panel_->scrollPosition = {50, 60};
    Tick();
    EXPECT_EQ(View().scroll, Vec2(50, 60));
    EXPECT_RECT(Widget("Top-left").screenRect, ScreenOf(kButtons[0].rect, {50, 60}));
}

TEST_F(GuiPanelTest, ScrollIsClampedSoTheContentEndsAtTheViewsEdge) {
    struct Case {
        Vec2 asked, kept;
    };
    const Case cases[] = {
        {{1000, 1000}, kMaxScroll}, {{-5, -7}, {0, 0}}, {{20, 1000}, {20, kMaxScroll.y}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked.x) + ", " + std::to_string(c.asked.y));
        Start(1080, 1920, c.asked);
        EXPECT_EQ(panel_->scrollPosition, c.kept);
        Tick(2);
        EXPECT_EQ(panel_->scrollPosition, c.kept);
    }

    // At the far corner content x 220 and y 200 meet the view's edges, the
    // bars lying over them: the "Bottom-right" button fills the view's last
    // 20 rows and shows whole.
    Start(1080, 1920, {1000, 1000});
    const GuiScrollViewRecord& view = View();
    EXPECT_TRUE(view.horizontalBar);
    EXPECT_TRUE(view.verticalBar);
    EXPECT_RECT(view.innerRect, kView);
    EXPECT_EQ(view.maxScroll, kMaxScroll);
    const GuiWidgetRecord& corner = Widget("Bottom-right");
    EXPECT_RECT(corner.screenRect, (GuiRect{10, 380, 100, 20}));
    EXPECT_RECT(corner.visibleRect, corner.screenRect);
}

TEST_F(GuiPanelTest, DraggingInsideTheViewScrollsTheContentWithTheFinger) {
    Start();
    Down({50, 350});  // empty content
    Move({50, 338});  // past the threshold: the content is grabbed here
    // Scroll moves against the finger and counts from the grab point, not from the press: 50 to 30
    // and 338 to 318 give +20 on each axis.
    Move({30, 318});
    EXPECT_EQ(panel_->scrollPosition, Vec2(20, 20));
    Up();
    Tick(3);
    EXPECT_EQ(panel_->scrollPosition, Vec2(20, 20));
    EXPECT_TRUE(panel_->presses.empty());
}

TEST_F(GuiPanelTest, DraggingFromAButtonScrollsInsteadOfPressingIt) {
    Start(1080, 1920, {30, 0});
    Down({40, 310});  // on "Top-left"
    Move({52, 310});  // the content is grabbed here
    // The finger goes 20 right and 5 down from the grab, so x falls from 30 to 10, while y would
    // become -5 and is held at 0.
    Move({72, 315});
    // The button moved with the finger, which lifts over its visible part.
    ASSERT_EQ(panel_->scrollPosition, Vec2(10, 0));
    GuiRect shown = Widget("Top-left").visibleRect;
    // If the finger were off the button, the missing press would prove nothing about dragging, so
    // this has to hold before the lift.
    ASSERT_TRUE(72 > shown.x && 72 < shown.x + shown.width && 315 > shown.y &&
                315 < shown.y + shown.height);
    Up();
    Tick(2);
    EXPECT_TRUE(panel_->presses.empty());
    EXPECT_EQ(panel_->scrollPosition, Vec2(10, 0));
}

TEST_F(GuiPanelTest, DraggingTheVerticalScrollbarScrollsDownOnly) {
    Start();
    // The bar runs down the right edge of the view, its grab at the top,
    // over the right end of "Top-left": the press is the bar's.
    const float barX = kView.x + kView.width - Gui::kScrollbarSize / 2;
    Down({barX, kView.y + 12});
    Move({barX, kView.y + 30});
    Move({barX, kView.y + 45});
    Up();
    Tick(2);
    EXPECT_EQ(panel_->scrollPosition.x, 0);
    EXPECT_GT(panel_->scrollPosition.y, 20);
    EXPECT_LT(panel_->scrollPosition.y, kMaxScroll.y);
    EXPECT_EQ(View().scroll, panel_->scrollPosition);
    EXPECT_TRUE(panel_->presses.empty());
}

TEST_F(GuiPanelTest, ThePanelSitsAtTheSameScreenPixelsOnAnyScreenSize) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Start(w, h);
        EXPECT_RECT(View().screenRect, kView);
        EXPECT_RECT(View().innerRect, kView);
        for (const CornerButton& b : kButtons)
            EXPECT_RECT(Widget(b.label).screenRect, ScreenOf(b.rect, {0, 0}));
        // And a tap lands where the numbers say.
        Down(VisibleCentre(kButtons[0].rect, {0, 0}));
        Up();
        EXPECT_EQ(panel_->presses.size(), 1u);
    }
}

TEST_F(GuiPanelTest, ButtonLabelsFitTheirRectanglesInAReadableFont) {
    Start();
    for (const CornerButton& b : kButtons) {
        SCOPED_TRACE(b.label);
        const GuiWidgetRecord& w = Widget(b.label);
        // For these buttons of 100 by 20 px the font has to lie between 12 and 20 px and the text
        // can be at most 88 px wide.
        EXPECT_GE(w.fontSize, 12);
        EXPECT_LE(w.fontSize, b.rect.height);
        EXPECT_GT(w.textSize.x, 0);
        // Inside the frame padding on both sides.
        EXPECT_LE(w.textSize.x, b.rect.width - 12);
        // One size for the whole panel.
        EXPECT_EQ(w.fontSize, Widget(kButtons[0].label).fontSize);
    }
}

// Draws whatever it is told to, to exercise the API's edges.
class GuiScript : public Component {
    HAUL_COMPONENT(GuiScript)
  public:
    void OnGUI() override { draw(); }
    void Update() override {
        if (inUpdate) inUpdate();
    }
    // OnGUI calls this unchecked, so it starts as an empty lambda; calling a std::function that
    // holds nothing would throw. inUpdate may stay unset because Update tests it first.
    std::function<void()> draw = [] {};
    std::function<void()> inUpdate;
};

class GuiApiTest : public ::testing::Test {
  protected:
    GuiApiTest() {
        auto module = std::make_unique<GuiModule>();
        gui_ = module.get();
        engine_.AddModule(std::move(module));
    }
    GuiScript* Script() {
        return engine_.scene().CreateObject("Script")->AddComponent<GuiScript>();
    }

    // Declared before the engine, so it is already capturing while the engine is built and is
    // destroyed after it.
    Log::Capture log_;
    Engine engine_{EngineOptions{.fixedDeltaTime = 0.02f},
                   std::make_unique<HeadlessPlatform>(1080, 1920)};
    GuiModule* gui_ = nullptr;
};

TEST_F(GuiApiTest, CallsOutsideOnGUIThrow) {
    engine_.RunFrame();
    EXPECT_THROW(Gui::BeginScrollView(kView, {0, 0}, kContent), std::logic_error);
    EXPECT_THROW(Gui::EndScrollView(), std::logic_error);
    EXPECT_THROW(Gui::Button({0, 0, 100, 20}, "A"), std::logic_error);
    EXPECT_THROW(Gui::Label({0, 0, 100, 20}, "A"), std::logic_error);

    Script()->inUpdate = [] { Gui::Button({0, 0, 100, 20}, "A"); };
    engine_.RunFrame();
    // An exception thrown inside a component's hook does not reach RunFrame's caller but ends up
    // in the log, so this case counts log lines where the ones above use EXPECT_THROW.
    EXPECT_EQ(log_.Count("called outside OnGUI"), 1);
}

TEST_F(GuiApiTest, AViewLeftOpenIsClosedAndLoggedAndTheNextFrameIsClean) {
    GuiScript* s = Script();
    bool leaveOpen = true;
    s->draw = [&] {
        Gui::BeginScrollView(kView, {0, 0}, kContent);
        // Leaves OnGUI between Begin and End, so the view is still open when the hook ends.
        if (leaveOpen) throw std::runtime_error("drawing failed");
        Gui::EndScrollView();
    };
    engine_.RunFrame();
    EXPECT_EQ(log_.Count("without EndScrollView"), 1);
    leaveOpen = false;
    log_.Clear();
    engine_.RunFrame();
    engine_.RunFrame();
    EXPECT_EQ(log_.ErrorCount(), 0);
    // Two more frames have drawn the view since, so a count of one shows that the records start
    // afresh with each frame.
    EXPECT_EQ(gui_->scrollViews().size(), 1u);
}

TEST_F(GuiApiTest, EndWithoutBeginIsAnError) {
    Script()->draw = [] { Gui::EndScrollView(); };
    engine_.RunFrame();
    EXPECT_EQ(log_.Count("without a matching Gui::BeginScrollView"), 1);
}

TEST_F(GuiApiTest, ScreenWidgetsUseScreenPixelsAndNestedViewsTheirParentsContent) {
    Script()->draw = [] {
        Gui::Label({40, 50, 300, 30}, "Money 120");
        Gui::Button({500, 1800, 200, 60}, "Next");
        Gui::BeginScrollView(kView, {0, 0}, kContent);
        Gui::BeginScrollView({20, 30, 50, 50}, {0, 0}, {0, 0, 40, 40});
        Gui::Button({0, 0, 40, 20}, "Inner");
        Gui::EndScrollView();
        Gui::EndScrollView();
    };
    engine_.RunFrame();
    EXPECT_RECT(gui_->widgets()[0].screenRect, (GuiRect{40, 50, 300, 30}));
    EXPECT_EQ(gui_->widgets()[0].kind, GuiWidgetRecord::Kind::Label);
    EXPECT_EQ(gui_->widgets()[0].fontSize, 18);
    EXPECT_RECT(gui_->widgets()[1].screenRect, (GuiRect{500, 1800, 200, 60}));
    ASSERT_EQ(gui_->scrollViews().size(), 2u);
    // The nested rectangle is in the outer view's content coordinates: 10 + 20 = 30 and 300 + 30 =
    // 330. Views are recorded in the order they begin, so the inner one is at index 1.
    EXPECT_RECT(gui_->scrollViews()[1].screenRect, (GuiRect{30, 330, 50, 50}));
    EXPECT_FALSE(gui_->scrollViews()[1].verticalBar);
    EXPECT_EQ(gui_->widgets()[2].text, "Inner");
    EXPECT_RECT(gui_->widgets()[2].screenRect, (GuiRect{30, 330, 40, 20}));
}

TEST_F(GuiApiTest, TheContentsOriginShowsAtTheViewsTopLeft) {
    Vec2 scroll{0, 0};
    Script()->draw = [&] {
        scroll = Gui::BeginScrollView(kView, scroll, {50, 20, 220, 200});
        Gui::Button({50, 20, 100, 20}, "First");
        Gui::EndScrollView();
    };
    engine_.RunFrame();
    EXPECT_RECT(gui_->widgets()[0].screenRect, (GuiRect{kView.x, kView.y, 100, 20}));
    scroll = {5, 6};
    engine_.RunFrame();
    // The content's origin is taken off as well as the scroll: 10 + 50 - 50 - 5 = 5 and 300 + 20 -
    // 20 - 6 = 294.
    EXPECT_RECT(gui_->widgets()[0].screenRect, (GuiRect{kView.x - 5, kView.y - 6, 100, 20}));
}

TEST_F(GuiApiTest, AFingerWanderingInAViewThatCannotScrollStillPresses) {
    auto* platform = static_cast<HeadlessPlatform*>(&engine_.platform());
    int presses = 0;
    Script()->draw = [&] {
        Gui::BeginScrollView(kView, {0, 0}, {0, 0, 80, 80});
        if (Gui::Button({0, 0, 80, 40}, "Fits")) ++presses;
        Gui::EndScrollView();
    };
    engine_.RunFrame();
    engine_.RunFrame();
    platform->QueueDown(engine_.frameCount(), {20, 310});
    // The finger travels 40 px across and 20 down, further than the 12 px that start a drag in the
    // tests above, but both points lie on the button, which spans x 10 to 90 and y 300 to 340.
    // Content of 80 by 80 fits the view, so there is nothing to drag and the lift counts as a
    // press.
    platform->QueueMove(engine_.frameCount() + 1, {60, 330});
    platform->QueueUp(engine_.frameCount() + 2);
    for (int i = 0; i < 4; ++i) engine_.RunFrame();
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace haul
