// The renderer letting every GL object go and making them again, as after a
// browser took the page's context away and gave it back: in an offscreen
// context the frame after the restore is the frame before the release, pixel
// for pixel, and the frames between make no GL call at all.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Sprite.h"
#include "engine/gl/GlFunctions.h"
#include "engine/platform/web/PagePlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"
#include "tests/support/OffscreenTestPlatform.h"

namespace haul {
namespace {

constexpr int kW = 270, kH = 480;

// A GL table whose every entry only counts its calls: a frame drawn with it
// in place shows whether anything reached GL.
int g_glCalls = 0;

template <class F>
struct CountingStub;
template <class R, class... Args>
struct CountingStub<R (*)(Args...)> {
    static R Call(Args...) {
        ++g_glCalls;
        return R();
    }
};

GlFunctions CountingTable() {
    GlFunctions table;
#define HAUL_GL_STUB(type, name) table.name = &CountingStub<type>::Call;
    HAUL_GL_FUNCTIONS(HAUL_GL_STUB)
#undef HAUL_GL_STUB
    return table;
}

// Runs `f` with the counting table in place of the context's; the calls it made.
template <class F>
int GlCallsOf(F&& f) {
    const GlFunctions real = gl;
    gl = CountingTable();
    g_glCalls = 0;
    try {
        f();
    } catch (...) {
        gl = real;
        throw;
    }
    gl = real;
    return g_glCalls;
}

// The largest difference of any channel between two pictures of one size.
int LargestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

std::vector<unsigned char> Checker(int size) {
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = dark ? 20 : 240;
            p[1] = dark ? 40 : 60;
            p[2] = dark ? 200 : 30;
            p[3] = 255;
        }
    return px;
}

// Everything the renderer has GL objects for: lit meshes with shadows and a
// see-through one, a line, particles, the sky (the view looks above the
// horizon), text from the font atlas, a picture and a sprite.
void DrawScene(Renderer& r, TextureId picture, const Sprite& sprite, const ParticleBurst& burst) {
    CameraView camera;
    camera.position = {0, 2.2f, -7};
    camera.rotation = Quat(glm::radians(Vec3(4, 0, 0)));
    r.SetLight(DirectionalLight{});
    r.SetSky(SkyStyle{});
    r.BeginFrame(kW, kH, camera);
    r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(3, 1, 3)), {0.45f, 0.7f, 0.35f, 1}, false);
    r.DrawMesh(MeshKind::Box, glm::translate(Mat4(1), Vec3(-0.8f, 0.5f, 0)),
               {0.85f, 0.15f, 0.1f, 1});
    r.DrawMesh(MeshKind::Sphere, glm::translate(Mat4(1), Vec3(0.9f, 0.6f, -0.5f)),
               {0.2f, 0.4f, 0.9f, 0.6f});
    r.DrawLine({-1.5f, 0.2f, -1}, {1.5f, 1.8f, -1}, {1, 1, 1, 1}, 0.08f);
    r.DrawParticles(burst);
    r.DrawText("$ 120", {20, 40}, 36, {1, 1, 1, 1}, TextAnchor::MiddleLeft, FontStyle::Bold);
    UiImage image;
    image.texture = picture;
    r.DrawRect({20, 380, 64, 64}, {1, 1, 1, 1}, image);
    UiImage button;
    button.texture = r.TextureFor(sprite);
    button.border = static_cast<float>(sprite.border);
    button.textureSize = {static_cast<float>(sprite.width), static_cast<float>(sprite.height)};
    r.DrawRect({120, 390, 130, 50}, {1.0f, 0.56f, 0.18f, 1}, button);
    r.EndFrame();
}

TEST(RendererGlRestore, DrawsTheSameFrameAfterItsObjectsAreMadeAgain) {
    for (bool glesOnly : {false, true}) {
        SCOPED_TRACE(glesOnly ? "GLES 3.0" : "GL 3.3 core");
        std::string whyNot;
        SdlPlatformOptions options = OffscreenTestOptions(kW, kH);
        options.glesOnly = glesOnly;
        std::unique_ptr<Platform> platform = TryOffscreenPlatform(options, whyNot);
        if (!platform) GTEST_SKIP() << whyNot;
        SpritePtr rounded = BuiltinSprite("builtin:rounded");
        ASSERT_TRUE(rounded);
        std::vector<unsigned char> checker = Checker(16);
        ParticleBurst burst;
        ParticleBurstSettings settings;
        settings.count = 30;
        burst.Emit(settings, {0, 1.2f, -1}, 3);
        burst.Update(0.1f);

        Renderer renderer;
        TextureId picture = renderer.CreateTexture(16, 16, checker.data());
        DrawScene(renderer, picture, *rounded, burst);
        const std::vector<unsigned char> before = platform->ReadPixels();
        ASSERT_EQ(before.size(), static_cast<size_t>(kW) * kH * 4);
        // The picture's blue squares show where it was drawn.
        const unsigned char* at = &before[(static_cast<size_t>(400) * kW + 24) * 4];
        EXPECT_TRUE(at[2] > 150 || at[0] > 200)
            << int(at[0]) << "," << int(at[1]) << "," << int(at[2]);

        renderer.ReleaseGlObjects();
        EXPECT_FALSE(renderer.hasGlObjects());
        // Released, whole frames are submitted and thrown away, new
        // pictures included, without a call into GL.
        TextureId later = 0;
        SpritePtr circle = BuiltinSprite("builtin:circle");
        ASSERT_TRUE(circle);
        int calls = GlCallsOf([&] {
            for (int i = 0; i < 3; ++i) DrawScene(renderer, picture, *circle, burst);
            later = renderer.CreateTexture(16, 16, checker.data());
            renderer.Finish();
        });
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(renderer.TextureSize(later), Vec2(16, 16));
        EXPECT_EQ(renderer.stats().meshInstances, 3);

        // Clear the screen to something else, so an empty frame cannot pass.
        gl.ClearColor(1, 0, 1, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        renderer.RestoreGlObjects();
        ASSERT_TRUE(renderer.hasGlObjects());
        EXPECT_EQ(renderer.TextureSize(picture), Vec2(16, 16));
        DrawScene(renderer, picture, *rounded, burst);
        EXPECT_TRUE(renderer.stats().shadowMapDrawn);
        EXPECT_LE(LargestDifference(platform->ReadPixels(), before), 1);

        // A second release and restore is the same again.
        renderer.ReleaseGlObjects();
        renderer.RestoreGlObjects();
        DrawScene(renderer, picture, *rounded, burst);
        EXPECT_LE(LargestDifference(platform->ReadPixels(), before), 1);
        renderer.DestroyTexture(later);
        renderer.DestroyTexture(picture);
        EXPECT_EQ(renderer.TextureSize(picture), Vec2(0, 0));
    }
}

// The render module follows the page's graphics: gone, it lets the
// renderer's objects go and draws nothing; back, the same picture.
TEST(RenderModuleGlRestore, FollowsTheGraphicsOfThePage) {
    std::string whyNot;
    std::unique_ptr<Platform> inner = TryOffscreenPlatform(OffscreenTestOptions(kW, kH), whyNot);
    if (!inner) GTEST_SKIP() << whyNot;
    auto owned = std::make_unique<PagePlatform>(std::move(inner));
    PagePlatform& page = *owned;
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(owned));
    RenderModule& module = RenderModule::Install(engine);
    GameObject* cam = engine.scene().CreateObject("Cam");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 3, -6});
    cam->transform().SetEulerAngles({20, 0, 0});
    cam->AddComponent<Camera>();
    engine.scene().CreateObject("Sun")->AddComponent<Light>()->transform().SetEulerAngles(
        {50, -30, 0});
    GameObject* box = engine.scene().CreateObject("Box");
    box->transform().SetPosition({0, 0.5f, 0});
    box->AddComponent<MeshRenderer>()->color = {0.9f, 0.2f, 0.2f, 1};

    for (int i = 0; i < 2; ++i) engine.RunFrame();
    ASSERT_NE(module.renderer(), nullptr);
    const std::vector<unsigned char> before = page.ReadPixels();

    page.SetGraphicsLost(true);
    EXPECT_FALSE(page.HasGraphics());
    engine.RunFrame();  // lets the objects go
    EXPECT_FALSE(module.renderer()->hasGlObjects());
    EXPECT_EQ(GlCallsOf([&] {
                  for (int i = 0; i < 3; ++i) engine.RunFrame();
              }),
              0);

    gl.ClearColor(1, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    page.SetGraphicsLost(false);
    engine.RunFrame();
    EXPECT_TRUE(module.renderer()->hasGlObjects());
    EXPECT_EQ(module.renderer()->stats().meshInstances, 1);
    EXPECT_LE(LargestDifference(page.ReadPixels(), before), 1);
}

}  // namespace
}  // namespace haul
