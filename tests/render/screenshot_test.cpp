// Renders a small scene offscreen (no display) and checks regions of the
// picture rather than exact bytes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "engine/data/Sprite.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

constexpr int kW = 540, kH = 960;

struct Rgb {
    int r, g, b;
};

class Picture {
  public:
    Picture(std::vector<unsigned char> rgba, int w, int h) : rgba_(std::move(rgba)), w_(w), h_(h) {}
    Rgb At(int x, int y) const {
        const unsigned char* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Mean colour of a square around a pixel.
    Rgb Mean(int cx, int cy, int half) const {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x, ++n) {
                Rgb c = At(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
            }
        return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    }
    template <class Pred>
    int Count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(At(x, y));
        return n;
    }

  private:
    std::vector<unsigned char> rgba_;
    int w_, h_;
};

int Brightness(Rgb c) {
    return c.r + c.g + c.b;
}
int Distance(Rgb a, Color b) {
    return std::abs(a.r - static_cast<int>(b.r * 255)) +
           std::abs(a.g - static_cast<int>(b.g * 255)) +
           std::abs(a.b - static_cast<int>(b.b * 255));
}

std::filesystem::path BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

struct Scene {
    CameraView camera;
    DirectionalLight light;
    SkyStyle sky;
    Vec3 redBox{-1.3f, 1.0f, 0.5f};
    Vec3 blueBox{1.6f, 0.6f, -1.2f};
    Color red{0.93f, 0.27f, 0.25f, 1};
    Color blue{0.22f, 0.5f, 0.95f, 1};
    Color ground{0.5f, 0.78f, 0.4f, 1};
    Color textColor{0.13f, 0.15f, 0.22f, 1};
    const char* label = "Load the truck!";
    Vec2 labelAt{kW / 2.0f, 170};
    float labelSize = 44;
    UiRect image{kW / 2.0f - 60, 820, 120, 120};
    bool blueStandsStill = false;  // submitted as a caster that did not move
};

Scene MakeScene() {
    Scene s;
    s.camera.position = {0, 4.5f, -9};
    s.camera.rotation = QuatFromEuler({16, 0, 0});
    s.camera.fieldOfView = 60;
    s.light.direction = glm::normalize(Vec3(0.55f, -0.75f, -0.1f));
    return s;
}

// A soft orange disc with a white ring, made at start-up like the UI's sprites.
std::vector<unsigned char> DiscPixels(int size) {
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float d = std::sqrt(dx * dx + dy * dy) / (size / 2.0f);
            unsigned char* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            bool ring = d > 0.8f;
            p[0] = 255;
            p[1] = ring ? 255 : 170;
            p[2] = ring ? 255 : 40;
            p[3] =
                static_cast<unsigned char>(std::clamp((1.0f - d) * size / 2.0f, 0.0f, 1.0f) * 255);
        }
    return px;
}

void Draw(Renderer& r, const Scene& s, TextureId disc, const ParticleBurst& confetti) {
    r.SetLight(s.light);
    r.SetSky(s.sky);
    r.BeginFrame(kW, kH, s.camera);
    r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(20, 1, 20)), s.ground, false);
    Mat4 red = glm::translate(Mat4(1), s.redBox) * glm::rotate(Mat4(1), 0.4f, Vec3(0, 1, 0)) *
               glm::scale(Mat4(1), Vec3(1, 2, 1));
    r.DrawMesh(MeshKind::Box, red, s.red);
    Mat4 blue = glm::translate(Mat4(1), s.blueBox) * glm::rotate(Mat4(1), -0.3f, Vec3(0, 1, 0)) *
                glm::scale(Mat4(1), Vec3(1.2f));
    r.DrawMesh(MeshKind::Box, blue, s.blue, true, s.blueStandsStill);
    r.DrawMesh(MeshKind::Sphere,
               glm::translate(Mat4(1), Vec3(0.2f, 0.4f, -2.6f)) * glm::scale(Mat4(1), Vec3(0.8f)),
               Color{1.0f, 0.8f, 0.2f, 1}, true, s.blueStandsStill);
    r.DrawLine({-1.3f, 2.3f, 0.5f}, {0.2f, 0.9f, -2.6f}, Color{1, 1, 1, 0.9f}, 0.06f);
    r.DrawParticles(confetti);

    // A top bar, the label, and a picture.
    r.DrawRect({0, 0, kW, 90}, Color{1, 1, 1, 0.35f});
    r.DrawText("$ 120", {24, 45}, 48, Color{1, 1, 1, 1}, TextAnchor::MiddleLeft, FontStyle::Bold);
    r.DrawText(s.label, s.labelAt, s.labelSize, s.textColor, TextAnchor::MiddleCenter,
               FontStyle::Bold);
    UiImage image;
    image.texture = disc;
    r.DrawRect(s.image, Color{1, 1, 1, 1}, image);
    // A rounded, nine-sliced button from the UI's start-up sprite.
    if (SpritePtr rounded = BuiltinSprite("builtin:rounded")) {
        UiImage button;
        button.texture = r.TextureFor(*rounded);
        button.border = static_cast<float>(rounded->border);
        button.textureSize = {static_cast<float>(rounded->width),
                              static_cast<float>(rounded->height)};
        button.borderScale = 0.75f;
        r.DrawRect({350, 846, 170, 72}, Color{0, 0, 0, 0.18f}, button);
        r.DrawRect({350, 840, 170, 72}, Color{1.0f, 0.56f, 0.18f, 1}, button);
        r.DrawText("GO!", {435, 876}, 40, Color{1, 1, 1, 1}, TextAnchor::MiddleCenter,
                   FontStyle::Bold);
    }
    r.EndFrame();
}

// GLES only or not, and the shading tier.
class OffscreenScreenshot : public ::testing::TestWithParam<std::tuple<bool, RenderQuality>> {};

TEST_P(OffscreenScreenshot, SceneRendersWithSkyLitBoxesTextAndPicture) {
    const bool glesOnly = std::get<0>(GetParam());
    const RenderQuality quality = std::get<1>(GetParam());
    std::string whyNot;
    // The game's own multisampling and vsync settings, so the picture is the player's.
    SdlPlatformOptions options;
    options.width = kW;
    options.height = kH;
    options.glesOnly = glesOnly;
    std::unique_ptr<Platform> platform = TryOffscreenPlatform(options, whyNot);
    if (!platform) GTEST_SKIP() << whyNot;
    ASSERT_TRUE(platform->HasGraphics());
    ASSERT_EQ(platform->ScreenWidth(), kW);
    ASSERT_EQ(platform->ScreenHeight(), kH);

    Renderer renderer(quality);
    ASSERT_EQ(renderer.quality(), quality);
    Scene scene = MakeScene();
    std::vector<unsigned char> discPixels = DiscPixels(64);
    TextureId disc = renderer.CreateTexture(64, 64, discPixels.data());
    EXPECT_EQ(renderer.TextureSize(disc), Vec2(64, 64));
    ParticleBurst confetti;
    ParticleBurstSettings settings;
    settings.count = 60;
    settings.colors = {{1, 0.3f, 0.35f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.75f, 1, 1}, {1, 1, 1, 1}};
    confetti.Emit(settings, scene.blueBox + Vec3(0, 0.8f, 0), 5);
    for (int i = 0; i < 12; ++i) confetti.Update(1.0f / 30.0f);
    Draw(renderer, scene, disc, confetti);
    std::vector<unsigned char> rgba = platform->ReadPixels();
    ASSERT_EQ(rgba.size(), static_cast<size_t>(kW) * kH * 4);
    std::filesystem::path png =
        BuildDir() / ("render_scene" + std::string(glesOnly ? "_gles" : "") + "_" +
                      RenderQualityName(quality) + ".png");
    ASSERT_TRUE(WritePng(png.string(), kW, kH, rgba)) << png;
    platform->EndFrame();
    Picture pic(std::move(rgba), kW, kH);

    // Sky: between the horizon and zenith colours, deeper blue higher up.
    Rgb high = pic.Mean(kW / 2, 100, 3);
    Rgb low = pic.Mean(kW / 2, 225, 3);
    EXPECT_GT(high.b, high.r + 40) << high.r << "," << high.g << "," << high.b;
    EXPECT_LT(Distance(low, scene.sky.horizon), Distance(high, scene.sky.horizon));
    EXPECT_GT(Distance(low, scene.sky.top), Distance(high, scene.sky.top));

    // Boxes: their hue, lit (not black, not washed out).
    auto hueAt = [&](Vec3 world) {
        Vec3 s = WorldToScreenPoint(scene.camera, kW, kH, world);
        return pic.Mean(static_cast<int>(s.x), static_cast<int>(s.y), 4);
    };
    Rgb red = hueAt(scene.redBox + Vec3(0, 0, -0.55f));
    EXPECT_GT(red.r, red.g + 60) << red.r << "," << red.g << "," << red.b;
    EXPECT_GT(red.r, red.b + 60);
    EXPECT_GT(red.r, 120);
    Rgb blue = hueAt(scene.blueBox + Vec3(0, 0, -0.65f));
    EXPECT_GT(blue.b, blue.r + 60) << blue.r << "," << blue.g << "," << blue.b;
    EXPECT_GT(blue.b, blue.g + 20);
    EXPECT_GT(blue.b, 120);

    // The red box's shadow: the ground where its top's shadow falls is darker
    // than open ground at the same distance on the other side.
    Vec3 top = scene.redBox + Vec3(0, 1, 0);
    Vec3 shadow = top + scene.light.direction * (top.y / -scene.light.direction.y);
    Vec3 open = shadow + Vec3(-2 * (shadow.x - scene.redBox.x), 0, 0);
    Rgb shaded = hueAt(shadow), lit = hueAt(open);
    EXPECT_LT(Brightness(shaded), Brightness(lit) * 85 / 100)
        << Brightness(shaded) << " vs " << Brightness(lit);

    // The label: dark ink and light background both inside its box.
    Vec2 box = renderer.fonts().font(FontStyle::Bold).Measure(scene.label, scene.labelSize);
    int x0 = static_cast<int>(scene.labelAt.x - box.x / 2),
        x1 = static_cast<int>(scene.labelAt.x + box.x / 2);
    int y0 = static_cast<int>(scene.labelAt.y - box.y / 2),
        y1 = static_cast<int>(scene.labelAt.y + box.y / 2);
    int area = (x1 - x0) * (y1 - y0);
    int ink = pic.Count(x0, y0, x1, y1, [&](Rgb c) { return Distance(c, scene.textColor) < 60; });
    int background = pic.Count(x0, y0, x1, y1, [&](Rgb c) { return Brightness(c) > 450; });
    EXPECT_GT(ink, area / 12) << ink << " of " << area;
    EXPECT_GT(background, area / 3) << background << " of " << area;
    // No ink outside the label's box to the left.
    EXPECT_EQ(pic.Count(x0 - 40, y0, x0 - 4, y1,
                        [&](Rgb c) { return Distance(c, scene.textColor) < 60; }),
              0);

    // The picture: orange in the middle, white ring, ground at the corner.
    Rgb middle =
        pic.Mean(static_cast<int>(scene.image.x + 60), static_cast<int>(scene.image.y + 60), 3);
    EXPECT_GT(middle.r, 230);
    EXPECT_NEAR(middle.g, 170, 25);
    EXPECT_LT(middle.b, 80);
    Rgb ring = pic.At(static_cast<int>(scene.image.x + 60), static_cast<int>(scene.image.y + 3));
    EXPECT_GT(Brightness(ring), 700);
    Rgb corner = pic.At(static_cast<int>(scene.image.x + 2), static_cast<int>(scene.image.y + 2));
    EXPECT_GT(corner.g, corner.b + 30);  // the ground shows through the transparent corner
}

INSTANTIATE_TEST_SUITE_P(ContextsAndTiers, OffscreenScreenshot,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(RenderQuality::Low,
                                                              RenderQuality::High)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param) ? "Gles" : "Core") +
                                    (std::get<1>(p.param) == RenderQuality::High ? "High" : "Low");
                         });

class RendererFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        platform_ = TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
        if (!platform_) GTEST_SKIP() << whyNot;
    }
    std::vector<unsigned char> Frame(Renderer& r, const Scene& s) {
        ParticleBurst none;
        Draw(r, s, 0, none);
        std::vector<unsigned char> rgba = platform_->ReadPixels();
        platform_->EndFrame();
        return rgba;
    }
    std::unique_ptr<Platform> platform_;
};

// A scene that holds still keeps its shadow map; a moved caster, a turned
// light or a camera moved beyond the map box's margin redraws it, and the picture is the same as
// when the map is redrawn every frame.
TEST_F(RendererFrames, TheShadowMapIsRedrawnOnlyWhenSomethingMoved) {
    Renderer r;
    Scene s = MakeScene();
    std::vector<unsigned char> first = Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn);
    std::vector<unsigned char> kept = Frame(r, s);
    EXPECT_FALSE(r.stats().shadowMapDrawn);
    EXPECT_EQ(kept, first);

    s.redBox.x += 0.5f;
    Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "a caster moved";
    Frame(r, s);
    EXPECT_FALSE(r.stats().shadowMapDrawn);
    s.light.direction = glm::normalize(Vec3(0.3f, -0.8f, 0.2f));
    Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "the light turned";
    s.camera.position.z -= 0.5f;
    Frame(r, s);
    EXPECT_FALSE(r.stats().shadowMapDrawn) << "the camera moved a little: the map's box holds";
    s.camera.position.z -= 30;
    Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "the camera moved far: the map's box stepped";
    s.light.shadows = false;
    Frame(r, s);
    EXPECT_FALSE(r.stats().shadowMapDrawn);
    s.light.shadows = true;
    std::vector<unsigned char> back = Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "shadows back on";

    // The same frame from a renderer that has never kept a map.
    Renderer fresh;
    EXPECT_EQ(Frame(fresh, s), back);
}

// Casters said to stand still keep their shadow depth apart: while only the
// others move, it is copied and they are drawn over it, and the picture is
// the one every caster drawn afresh gives; when one of them moves after all
// (or the light's view does), it is drawn again.
TEST_F(RendererFrames, CastersStandingStillKeepTheirShadowDepthWhileOthersMove) {
    Renderer r;
    Scene s = MakeScene();
    s.blueStandsStill = true;
    Frame(r, s);
    EXPECT_FALSE(r.stats().stillShadowsDrawn) << "a new map's box: every caster into the map";
    s.redBox.x += 0.25f;
    Frame(r, s);
    EXPECT_TRUE(r.stats().stillShadowsDrawn) << "the box holds: the still ones are kept";
    s.redBox.x += 0.25f;
    std::vector<unsigned char> moved = Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "the red box moved";
    EXPECT_FALSE(r.stats().stillShadowsDrawn);
    Frame(r, s);
    EXPECT_FALSE(r.stats().shadowMapDrawn) << "nothing moved";

    Renderer fresh;
    Scene all = s;
    all.blueStandsStill = false;
    EXPECT_EQ(Frame(fresh, all), moved);

    s.blueBox.x -= 0.5f;
    Frame(r, s);
    EXPECT_TRUE(r.stats().stillShadowsDrawn) << "a caster said to stand still moved";
    // The drive: the camera follows a moving caster, the box holds.
    s.redBox.x += 0.25f;
    s.camera.position.z -= 0.5f;
    std::vector<unsigned char> followed = Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "the red box moved";
    EXPECT_FALSE(r.stats().stillShadowsDrawn) << "the camera moved a little: the box holds";
    Renderer afresh;
    Scene allFollowed = s;
    allFollowed.blueStandsStill = false;
    EXPECT_EQ(Frame(afresh, allFollowed), followed);
    // A moving caster jumps clear of where it was: only the part of the map
    // it covered is taken back from the kept depth, and that must be where
    // it was drawn, not where it is now.
    s.redBox.x -= 3;
    std::vector<unsigned char> jumped = Frame(r, s);
    EXPECT_FALSE(r.stats().stillShadowsDrawn) << "the box holds";
    Renderer jumpedFresh;
    Scene allJumped = s;
    allJumped.blueStandsStill = false;
    EXPECT_EQ(Frame(jumpedFresh, allJumped), jumped);

    s.camera.position.z -= 30;
    std::vector<unsigned char> away = Frame(r, s);
    EXPECT_TRUE(r.stats().shadowMapDrawn) << "the shadow map's box moved";
    EXPECT_FALSE(r.stats().stillShadowsDrawn);
    Renderer other;
    Scene allAway = s;
    allAway.blueStandsStill = false;
    EXPECT_EQ(Frame(other, allAway), away);
}

// The sky and line programs wait for the first frame that draws them, or
// the second frame, whichever comes first: the start pays for neither, and a
// later frame that first shows them (the drive's start, the first drag)
// compiles nothing.
TEST_F(RendererFrames, ProgramsTheFirstFrameLacksAreMadeOnTheSecond) {
    const Scene s = MakeScene();
    CameraView down = s.camera;
    down.rotation = QuatFromEuler({80, 0, 0});  // no sky in view
    auto boxFromAbove = [&](Renderer& r) {
        r.SetLight(s.light);
        r.SetSky(s.sky);
        r.BeginFrame(kW, kH, down);
        r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(20, 1, 20)), s.ground, false);
        r.DrawMesh(MeshKind::Box, glm::translate(Mat4(1), s.redBox), s.red);
        r.EndFrame();
        platform_->EndFrame();
        return r.stats().programsBuilt;
    };
    Renderer r;
    EXPECT_EQ(boxFromAbove(r), 0);
    EXPECT_EQ(boxFromAbove(r), 2) << "the sky's and the line's, after the first frame";
    EXPECT_EQ(boxFromAbove(r), 0);
    std::vector<unsigned char> later = Frame(r, s);  // the sky and a line in view
    EXPECT_EQ(r.stats().programsBuilt, 0);

    Renderer fresh;
    EXPECT_EQ(Frame(fresh, s), later);
    EXPECT_EQ(fresh.stats().programsBuilt, 2) << "a first frame that shows them makes them";
    Frame(fresh, s);
    EXPECT_EQ(fresh.stats().programsBuilt, 0);
}

// Both tiers are the same game: every part of the picture within a few
// levels of the other's (the low tier's shadow edges are softer and the
// fog reaches a little less far at the sides).
TEST_F(RendererFrames, TheTwoTiersLookAlike) {
    Scene s = MakeScene();
    Renderer high(RenderQuality::High);
    std::vector<unsigned char> a = Frame(high, s);
    Renderer low(RenderQuality::Low);
    std::vector<unsigned char> b = Frame(low, s);
    ASSERT_EQ(a.size(), b.size());
    WritePng((BuildDir() / "render_tier_high.png").string(), kW, kH, a);
    WritePng((BuildDir() / "render_tier_low.png").string(), kW, kH, b);
    // Mean difference over blocks of 16 x 16 pixels.
    int worst = 0;
    long total = 0;
    for (int by = 0; by < kH / 16; ++by)
        for (int bx = 0; bx < kW / 16; ++bx) {
            long sum = 0;
            for (int y = by * 16; y < by * 16 + 16; ++y)
                for (int x = bx * 16; x < bx * 16 + 16; ++x)
                    for (int c = 0; c < 3; ++c) {
                        size_t i = (static_cast<size_t>(y) * kW + x) * 4 + c;
                        sum += std::abs(a[i] - b[i]);
                    }
            worst = std::max(worst, static_cast<int>(sum / (16 * 16 * 3)));
            total += sum;
        }
    EXPECT_LE(total / (static_cast<long>(kW) * kH * 3), 2);
    EXPECT_LE(worst, 48);  // at the shadow edges
}

}  // namespace
}  // namespace haul
