// The debug scroll panel through the engine's immediate-mode GUI, headless:
// where it draws, how it scrolls, and that its buttons do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "debug/GUIpos.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/Game.h"

namespace {

using haul::GuiRect;
using haul::Vec2;

// Runs the GUIpos panel in a headless engine and checks it through the records the GUI keeps of
// what it drew. The fixture's Start builds an engine with one panel, touches are queued on the
// platform for the current frame, and Tick runs the frames that consume them. Assertions then read
// the panel's scrollPosition and the GUI's widget and scroll view lists. The last test builds its
// own engine instead, so that the panel comes from scene data.
constexpr GuiRect kView{10, 300, 100, 100};
// Content overflows both ways, so both scrollbars show, over the content: it
// shows through the whole view and scrolls until its end meets the view's edges.
constexpr float kBar = haul::Gui::kScrollbarSize;
// The content is 220 by 200, the far edges of the bottom-right button (120 + 100, 180 + 20), so
// the limit is 120 across and 100 down.
constexpr Vec2 kMaxScroll{220 - kView.width, 200 - kView.height};
// The view less the bars' strips, where a tap reaches the content.
constexpr GuiRect kTappable{10, 300, 100 - kBar, 100 - kBar};

struct Corner {
    const char* label;
    GuiRect content;
};
// The order matters: the layout test matches these by index with the widgets drawn, and index 3 is
// used as the bottom-right one.
constexpr std::array<Corner, 4> kCorners{{{"Top-left", {0, 0, 100, 20}},
                                          {"Top-right", {120, 0, 100, 20}},
                                          {"Bottom-left", {0, 180, 100, 20}},
                                          {"Bottom-right", {120, 180, 100, 20}}}};

::testing::AssertionResult SameRect(const GuiRect& a, const GuiRect& b) {
    // Exact comparison, with no tolerance: the expected rectangles are sums of whole numbers.
    if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << ") is not ("
           << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

class GUIposTest : public ::testing::Test {
  protected:
    // Can be called repeatedly in one test; each call replaces the engine and everything in it.
    // The old engine goes first, so two never exist together, and the raw pointers are taken
    // before ownership moves to the new one.
    void Start(int width = 1080, int height = 1920, Vec2 scroll = {0, 0}) {
        engine_.reset();
        auto platform = std::make_unique<haul::HeadlessPlatform>(width, height);
        platform_ = platform.get();
        engine_ = std::make_unique<haul::Engine>(haul::EngineOptions{.fixedDeltaTime = 0.02f},
                                                 std::move(platform));
        auto gui = std::make_unique<haul::GuiModule>();
        gui_ = gui.get();
        engine_->AddModule(std::move(gui));
        panel_ = engine_->scene().CreateObject("DebugPanel")->AddComponent<GUIpos>();
        // Set before the first frame, so the first draw already uses it.
        panel_->scrollPosition = scroll;
        Tick(2);  // the GUI finds what is under the finger from the frame before
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->RunFrame();
    }
    // Returns the first widget with this text. A missing one throws, which fails the test, because
    // ASSERT macros cannot be used in a function that returns a value.
    const haul::GuiWidgetRecord& Widget(const std::string& text) const {
        for (const haul::GuiWidgetRecord& w : gui_->widgets())
            if (w.text == text) return w;
        throw std::runtime_error("no widget '" + text + "' drawn");
    }
    const haul::GuiScrollViewRecord& View() const {
        if (gui_->scrollViews().size() != 1) throw std::runtime_error("expected one scroll view");
        return gui_->scrollViews()[0];
    }
    // Maps content coordinates to the screen: add the view's corner, subtract the scroll. The size
    // is unchanged, as clipping shows only in visibleRect.
    static GuiRect OnScreen(const GuiRect& content, Vec2 scroll) {
        return {kView.x + content.x - scroll.x, kView.y + content.y - scroll.y, content.width,
                content.height};
    }

    haul::Log::Capture log_;
    std::unique_ptr<haul::Engine> engine_;
    // These three point into what engine_ owns, so they are valid only until the next Start.
    haul::HeadlessPlatform* platform_ = nullptr;
    haul::GuiModule* gui_ = nullptr;
    GUIpos* panel_ = nullptr;
};

TEST_F(GUIposTest, TheViewAndTheFourButtonsSitAtTheirRectanglesAtAnyScreenSize) {
    struct Screen {
        int width, height;
    };
    for (Screen s : {Screen{1080, 1920}, Screen{540, 960}, Screen{720, 1280}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Start(s.width, s.height);
        const haul::GuiScrollViewRecord& view = View();
        EXPECT_TRUE(SameRect(view.screenRect, kView));
        EXPECT_TRUE(SameRect(view.innerRect, kView));
        EXPECT_TRUE(view.horizontalBar);
        EXPECT_TRUE(view.verticalBar);
        // Must stop the test on a mismatch, since the loop below indexes widgets by the table's
        // positions.
        ASSERT_EQ(gui_->widgets().size(), kCorners.size());
        for (size_t i = 0; i < kCorners.size(); ++i) {
            SCOPED_TRACE(kCorners[i].label);
            // Drawn in the order of the table, at their content rectangles.
            EXPECT_EQ(gui_->widgets()[i].text, kCorners[i].label);
            EXPECT_EQ(gui_->widgets()[i].kind, haul::GuiWidgetRecord::Kind::Button);
            EXPECT_TRUE(SameRect(gui_->widgets()[i].screenRect, OnScreen(kCorners[i].content, {})));
        }
        // Only the top-left button shows at the start, whole.
        EXPECT_TRUE(SameRect(Widget("Top-left").visibleRect, {10, 300, 100, 20}));
        // Unscrolled, it starts at x 10 + 120 = 130, beyond the view's right edge at 110.
        EXPECT_EQ(Widget("Bottom-right").visibleRect.width, 0);
    }
}

TEST_F(GUIposTest, ScrolledToTheFarCornerTheContentEndsAtTheViewsEdges) {
    Start(1080, 1920, {1000, 1000});
    // The GUI's clamped result is stored back.
    EXPECT_EQ(panel_->scrollPosition, kMaxScroll);
    const haul::GuiWidgetRecord& corner = Widget("Bottom-right");
    // With the scroll at (120, 100) the button lands at x 10 + 120 - 120 = 10 and y 300 + 180 -
    // 100 = 380.
    EXPECT_TRUE(SameRect(corner.screenRect, OnScreen(kCorners[3].content, kMaxScroll)));
    // x 220 and y 200 of the content meet the view's right and bottom edges.
    EXPECT_EQ(corner.screenRect.x + corner.screenRect.width, kView.x + kView.width);
    EXPECT_EQ(corner.screenRect.y + corner.screenRect.height, kView.y + kView.height);
    // The button shows whole (the scrollbars lie over it).
    EXPECT_TRUE(SameRect(corner.visibleRect, corner.screenRect));
    // Further frames must not move a position that is already at the limit.
    Tick(3);
    EXPECT_EQ(panel_->scrollPosition, kMaxScroll);
}

TEST_F(GUIposTest, DraggingScrollsAndThePositionIsKeptFromFrameToFrame) {
    Start();
    // At content point (50, 70), between the button rows at 0 to 20 and 180 to 200.
    platform_->QueueDown(engine_->frameCount(), {60, 370});  // empty content
    Tick();
    platform_->QueueMove(engine_->frameCount(), {60, 355});  // past the drag threshold
    Tick();
    platform_->QueueMove(engine_->frameCount(), {30, 330});
    Tick();
    platform_->QueueUp(engine_->frameCount());
    Tick();
    // Scrolling counts from where the drag was grabbed, (60, 355), not from the press: 60 - 30 =
    // 30 across and 355 - 330 = 25 down.
    EXPECT_EQ(panel_->scrollPosition, Vec2(30, 25));
    Tick(5);
    EXPECT_EQ(panel_->scrollPosition, Vec2(30, 25));
    EXPECT_EQ(View().scroll, Vec2(30, 25));
}

TEST_F(GUIposTest, PressingAButtonChangesNothing) {
    // Two scrolls, because neither button is in view at the other's.
    for (const Vec2 scroll : {Vec2{0, 0}, kMaxScroll}) {
        Start(1080, 1920, scroll);
        const char* label = scroll.x == 0 ? "Top-left" : "Bottom-right";
        SCOPED_TRACE(label);
        // The middle of its part outside the bars' strips.
        const haul::GuiRect r = Widget(label).visibleRect;
        // Cut off at the bars' strips, so that the touch lands on the button and not on a
        // scrollbar.
        const float x1 = std::min(r.x + r.width, kTappable.x + kTappable.width);
        const float y1 = std::min(r.y + r.height, kTappable.y + kTappable.height);
        const Vec2 centre{(r.x + x1) / 2, (r.y + y1) / 2};
        const int objects = engine_->scene().objectCount();
        // Drops what starting up logged, so that only lines from the press count.
        log_.Clear();
        platform_->QueueDown(engine_->frameCount(), centre);
        Tick();
        platform_->QueueUp(engine_->frameCount());
        Tick(3);
        EXPECT_EQ(panel_->scrollPosition, scroll);
        EXPECT_TRUE(log_.lines().empty());
        EXPECT_EQ(engine_->scene().objectCount(), objects);
        EXPECT_EQ(engine_->scene().buildIndex(), -1);  // no scene was loaded
    }
}

TEST(GUIposData, TheStartingScrollComesFromSceneDataAndAReloadReturnsToIt) {
    haul::RegisterAllComponents();
    haul::AssetDatabase assets(HAUL_TEST_FIXTURES);
    auto platform = std::make_unique<haul::HeadlessPlatform>(1080, 1920);
    haul::HeadlessPlatform* input = platform.get();
    haul::Engine engine(haul::EngineOptions{.fixedDeltaTime = 0.02f}, std::move(platform));
    engine.AddModule(std::make_unique<haul::GuiModule>());
    assets.Attach(engine);
    engine.LoadSceneNow(0);
    // Looks the panel up on each call, since loading the scene again replaces the object and would
    // leave a kept pointer dangling.
    auto panel = [&engine] { return engine.scene().Find("DebugPanel")->GetComponent<GUIpos>(); };
    EXPECT_EQ(panel()->scrollPosition, Vec2(20, 30));
    // Drawing must leave the loaded value alone; (20, 30) is within the limit of (120, 100).
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(panel()->scrollPosition, Vec2(20, 30));

    input->QueueDown(engine.frameCount(), {60, 370});
    engine.RunFrame();
    input->QueueMove(engine.frameCount(), {60, 355});  // grabbed here
    engine.RunFrame();
    input->QueueMove(engine.frameCount(), {60, 335});
    engine.RunFrame();
    input->QueueUp(engine.frameCount());
    engine.RunFrame();
    // Down by 355 - 335 = 20 from the grab, added to the starting 30; x stays 20 as the finger
    // never moved sideways.
    EXPECT_EQ(panel()->scrollPosition, Vec2(20, 50));

    // The dragged position belongs to the old object, so the reloaded panel starts from the
    // scene's value again.
    engine.LoadSceneNow(0);
    engine.RunFrame();
    EXPECT_EQ(panel()->scrollPosition, Vec2(20, 30));
}

}  // namespace
