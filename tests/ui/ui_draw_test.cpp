// The UI drawn through the real renderer into an offscreen GL context.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiPainter.h"

namespace haul {
namespace {

constexpr int kWidth = 270, kHeight = 480;  // a quarter of the reference size

class UiDrawTest : public ::testing::Test {
  protected:
    // One context for the suite: making one is the slow part.
    static void SetUpTestSuite() {
        SdlPlatformOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.offscreen = true;
        options.vsync = false;
        options.msaaSamples = 0;
        try {
            EngineOptions engineOptions;
            engineOptions.fixedDeltaTime = 0.02f;
            engine = std::make_unique<Engine>(engineOptions, CreateSdlPlatform(options));
            renderer = std::make_unique<Renderer>();
        } catch (const std::exception& e) {
            skipReason = e.what();
            return;
        }
        auto module = std::make_unique<UiModule>();
        ui = module.get();
        ui->SetRendererSource([] { return renderer.get(); });
        engine->AddModule(std::move(module));
    }

    static void TearDownTestSuite() {
        renderer.reset();  // before the context goes with the platform
        engine.reset();
    }

    void SetUp() override {
        if (!engine || !renderer) GTEST_SKIP() << "no offscreen GL: " << skipReason;
        canvas = engine->scene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    void TearDown() override {
        if (engine) engine->scene().DestroyAll();
    }

    Image* AddImage(const char* name, Vec2 topLeft, Vec2 size, Color color) {
        GameObject* o = engine->scene().CreateObject(name, &canvas->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = topLeft;
        rt->sizeDelta = size;
        auto* image = o->AddComponent<Image>();
        image->color = color;
        return image;
    }

    // Draws one frame of UI only and reads it back, top row first.
    void Draw() {
        renderer->BeginFrame(kWidth, kHeight, CameraView{});
        ui->Render(*engine);
        renderer->EndFrame();
        pixels = engine->platform().ReadPixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    }

    // Screen pixel (x, y), y down.
    Color At(int x, int y) const {
        const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    static bool Near(Color a, Color b) {
        return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f &&
               std::abs(a.b - b.b) < 0.05f;
    }

    static inline std::unique_ptr<Engine> engine;
    static inline std::unique_ptr<Renderer> renderer;
    static inline UiModule* ui = nullptr;
    static inline std::string skipReason;
    GameObject* canvas = nullptr;
    std::vector<unsigned char> pixels;
};

TEST_F(UiDrawTest, ImagesLandOnTheirScreenRectsInOrder) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    // Reference px at a quarter scale: (40, 80) 400×200 → screen (10, 20) 100×50.
    AddImage("Red", {40, 80}, {400, 200}, red);
    // Drawn later, so on top where they overlap: screen (60, 20) 100×50.
    AddImage("Blue", {240, 80}, {400, 200}, blue);
    Draw();
    EXPECT_TRUE(Near(At(30, 40), red));
    EXPECT_TRUE(Near(At(80, 40), blue));  // overlap
    EXPECT_TRUE(Near(At(150, 40), blue));
    EXPECT_FALSE(Near(At(5, 40), red));   // left of the red rect
    EXPECT_FALSE(Near(At(30, 75), red));  // below it
}

TEST_F(UiDrawTest, FilledBarDrawsOnlyItsLeftPart) {
    const Color green{0, 1, 0, 1};
    Image* bar = AddImage("Bar", {0, 400}, {1080, 80}, green);  // screen y 100..120
    bar->filled = true;
    bar->SetFillAmount(0.5f);
    Draw();
    EXPECT_TRUE(Near(At(60, 110), green));
    EXPECT_TRUE(Near(At(130, 110), green));
    EXPECT_FALSE(Near(At(140, 110), green));
    EXPECT_FALSE(Near(At(260, 110), green));
}

TEST_F(UiDrawTest, HiddenObjectsAndFadedRectsAreNotDrawn) {
    const Color red{1, 0, 0, 1};
    Image* hidden = AddImage("Hidden", {40, 80}, {400, 200}, red);
    hidden->gameObject().SetActive(false);
    Image* faded = AddImage("Faded", {40, 800}, {400, 200}, red);
    faded->GetComponent<RectTransform>()->alpha = 0;
    Draw();
    EXPECT_FALSE(Near(At(30, 40), red));
    EXPECT_FALSE(Near(At(30, 225), red));
    EXPECT_EQ(renderer->stats().uiQuads, 0);
}

TEST_F(UiDrawTest, ImageTurnsWithItsTransformAboutItsCentre) {
    const Color red{1, 0, 0, 1};
    // A tall bar, screen (100, 40) 20×80 around the centre (110, 80).
    Image* bar = AddImage("Bar", {400, 160}, {80, 320}, red);
    Draw();
    EXPECT_TRUE(Near(At(110, 50), red));
    EXPECT_FALSE(Near(At(80, 80), red));
    EXPECT_NEAR(ImageTurnDegrees(*bar), 0, 1e-4f);
    // A quarter turn lays it flat: now 80×20 around the same centre.
    bar->transform().SetLocalEulerAngles({0, 0, 90});
    Draw();
    EXPECT_FALSE(Near(At(110, 50), red));
    EXPECT_TRUE(Near(At(80, 80), red));
    EXPECT_TRUE(Near(At(140, 80), red));
    bar->transform().SetLocalEulerAngles({0, 0, -30});
    EXPECT_NEAR(ImageTurnDegrees(*bar), -30, 1e-3f);
}

TEST_F(UiDrawTest, LabelInkSitsInsideItsRect) {
    GameObject* o = engine->scene().CreateObject("Label", &canvas->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {0, 400};
    rt->sizeDelta = {1080, 200};  // screen y 100..150
    auto* text = o->AddComponent<Text>();
    text->text = "HAUL";
    text->fontSize = 160;
    text->color = {1, 1, 0, 1};
    Draw();
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Near(At(x, y), text->color)) ++(y >= 100 && y < 150 ? inside : outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace haul
