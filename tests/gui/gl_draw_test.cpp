// The GUI drawn through OpenGL into an offscreen SDL context, read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/gl/GlFunctions.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiModule.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/web/PagePlatform.h"

namespace haul {
namespace {

class OneButtonPanel : public Component {
    HAUL_COMPONENT(OneButtonPanel)
  public:
    void OnGUI() override {
        scroll = Gui::BeginScrollView({10, 300, 100, 100}, scroll, {0, 0, 220, 200});
        Gui::Button(button, label);
        Gui::EndScrollView();
    }
    Vec2 scroll{0, 0};
    GuiRect button{0, 0, 100, 20};
    const char* label = "Top-left";
};

using Rgb = std::array<int, 3>;

// Desktop GL 3.3 core, then GLES 3.0 (the phone and web dialect).
class GuiGlTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        SdlPlatformOptions options;
        options.offscreen = true;
        options.vsync = false;
        options.glesOnly = GetParam();
        std::unique_ptr<Platform> platform;
        try {
            platform = CreateSdlPlatform(options);
        } catch (const PlatformError& e) {
            GTEST_SKIP() << "no offscreen GL here: " << e.what();
        }
        // The GUI picks its shader dialect from the platform's answer.
        if (GetParam() && !platform->IsGles())
            GTEST_SKIP() << "the SDL platform does not report its GLES context yet";
        // Inside a page, as the browser build runs, whose graphics can go away.
        auto page = std::make_unique<PagePlatform>(std::move(platform));
        page_ = page.get();
        engine_ = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(page));
        auto module = std::make_unique<GuiModule>();
        gui_ = module.get();
        engine_->AddModule(std::move(module));
        panel_ = engine_->scene().CreateObject("Panel")->AddComponent<OneButtonPanel>();
    }
    Rgb PixelAt(int x, int y) const {
        std::vector<unsigned char> rgba = engine_->platform().ReadPixels();
        size_t i = (static_cast<size_t>(y) * engine_->platform().ScreenWidth() + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    PagePlatform* page_ = nullptr;
    std::unique_ptr<Engine> engine_;
    GuiModule* gui_ = nullptr;
    OneButtonPanel* panel_ = nullptr;
};

TEST_P(GuiGlTest, DrawsTheButtonInsideThePanelAndNothingOutside) {
    for (int i = 0; i < 3; ++i) engine_->RunFrame();
    ASSERT_TRUE(gui_->drawsToScreen());
    const Rgb button = PixelAt(30, 310);  // on "Top-left", left of its text
    const Rgb panel = PixelAt(50, 350);   // the view's empty content
    const Rgb outside = PixelAt(300, 600);
    EXPECT_NE(button, panel);
    EXPECT_NE(panel, outside);
    EXPECT_NE(button, outside);

    // Scrolled away, the button's pixels show the panel behind it. Nothing
    // clears the screen here and the panel is see-through, so let a few
    // frames wash out what was drawn there before.
    panel_->scroll = {0, 100};
    for (int i = 0; i < 15; ++i) engine_->RunFrame();
    const Rgb washed = PixelAt(30, 310);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(washed[c], panel[c], 2) << "channel " << c;
    EXPECT_EQ(PixelAt(300, 600), outside);
}

TEST_P(GuiGlTest, ScrolledToTheFarCornerTheLastButtonShowsWholeInTheView) {
    // The content's bottom-right button, scrolled as far as it goes: the
    // content then ends at the view's right and bottom edges, so the button
    // fills the view's last 20 rows, x 10..109 and y 380..399 on screen.
    panel_->button = {120, 180, 100, 20};
    panel_->label = "Bottom-right";
    panel_->scroll = {1000, 1000};
    for (int i = 0; i < 15; ++i) engine_->RunFrame();
    EXPECT_EQ(panel_->scroll, Vec2(120, 100));
    constexpr int left = 10, top = 380, right = 109, bottom = 399;
    constexpr int corner = 6;  // the button's rounding: its corners are cut
    const Rgb fill = PixelAt(left, top + 10);
    const Rgb empty = PixelAt(left + 50, top - 10);  // the content above the button
    EXPECT_NE(fill, empty);
    // Its whole outline, the part below any scrollbar included, is the button's.
    int offColour = 0;
    std::string first;
    auto check = [&](int x, int y) {
        const Rgb p = PixelAt(x, y);
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(p[c] - fill[c]) <= 2) continue;
            if (offColour++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            return;
        }
    };
    // Only the bars' thumbs are drawn, each 3 px inside its strip: the
    // vertical one's end comes down over the button's top at x 99..106.
    const int thumbLeft = right + 1 - static_cast<int>(Gui::kScrollbarSize) + 3;
    const int thumbRight = right - 3;
    for (int x = left + corner; x <= right - corner; ++x) {
        if (x < thumbLeft || x > thumbRight) check(x, top);
        check(x, bottom);
    }
    for (int y = top + corner; y <= bottom - corner; ++y) {
        check(left, y);
        check(right, y);
    }
    EXPECT_EQ(offColour, 0) << "outline pixels not the button's colour, the first at " << first;
    // ... and its four rounded corners are inside the view: a button cut off
    // by the view's edge would be square there.
    for (auto [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
        EXPECT_NE(PixelAt(x, y), fill) << "corner (" << x << ", " << y << ")";
    // The row above it is the empty content: the button starts at y 380.
    EXPECT_NE(PixelAt(left + 50, top - 1), fill);
}

TEST_P(GuiGlTest, SetsUpNothingUntilSomethingHasAnOnGUI) {
    // A run without a panel pays neither for the GUI's fonts nor its GL objects.
    engine_->Destroy(&panel_->gameObject());
    for (int i = 0; i < 3; ++i) engine_->RunFrame();
    EXPECT_FALSE(gui_->drawsToScreen());
    EXPECT_EQ(gui_->drawnVertexCount(), 0);
    EXPECT_TRUE(gui_->widgets().empty());

    engine_->scene().CreateObject("Late panel")->AddComponent<OneButtonPanel>();
    engine_->RunFrame();
    EXPECT_TRUE(gui_->drawsToScreen());
    ASSERT_EQ(gui_->widgets().size(), 1u);
    EXPECT_EQ(gui_->widgets()[0].text, "Top-left");
    EXPECT_GT(gui_->drawnVertexCount(), 0);
}

TEST_P(GuiGlTest, StopsWhenTheGraphicsGoAndDrawsTheSameOnceTheyAreBack) {
    for (int i = 0; i < 3; ++i) engine_->RunFrame();
    ASSERT_TRUE(gui_->drawsToScreen());
    const Rgb button = PixelAt(30, 310);

    page_->SetGraphicsLost(true);
    for (int i = 0; i < 2; ++i) engine_->RunFrame();
    EXPECT_FALSE(gui_->drawsToScreen());
    // Still laid out, for input and records, only not drawn.
    ASSERT_EQ(gui_->widgets().size(), 1u);

    // Wiped, so only frames drawn after the return can bring the button back.
    gl.ClearColor(1, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ASSERT_NE(PixelAt(30, 310), button);
    page_->SetGraphicsLost(false);
    for (int i = 0; i < 3; ++i) engine_->RunFrame();
    EXPECT_TRUE(gui_->drawsToScreen());
    // Its program and the font texture (whose white texel paints it) are back.
    EXPECT_EQ(PixelAt(30, 310), button);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GuiGlTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& context) {
                             return context.param ? "Gles3" : "Gl33Core";
                         });

}  // namespace
}  // namespace haul
