// Offscreen frame time of a busy scene (100 lit, shadowed boxes, a ground
// plane, a particle burst, a few UI texts and panels) at phone resolutions,
// with and without multisampling and shadows, waiting for the GPU every frame, with heap
// allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/Engine.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"

namespace {

using namespace haul;

void DrawBusyFrame(Renderer& r, int w, int h, const CameraView& camera,
                   const ParticleBurst& burst) {
    r.BeginFrame(w, h, camera);
    r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(10, 1, 10)), Color{0.5f, 0.78f, 0.4f, 1},
               false);
    for (int i = 0; i < 100; ++i) {
        float x = static_cast<float>(i % 10) * 1.6f - 7.2f;
        float z = static_cast<float>(i / 10) * 1.6f - 4.0f;
        Mat4 m = glm::translate(Mat4(1), Vec3(x, 0.5f, z)) *
                 glm::rotate(Mat4(1), static_cast<float>(i) * 0.3f, Vec3(0, 1, 0));
        Color c{0.3f + 0.07f * static_cast<float>(i % 10), 0.4f,
                0.9f - 0.06f * static_cast<float>(i / 10), 1};
        r.DrawMesh(MeshKind::Box, m, c);
    }
    r.DrawParticles(burst);
    float s = static_cast<float>(w) / 1080.0f;
    r.DrawRect({0, 0, static_cast<float>(w), 160 * s}, Color{1, 1, 1, 0.4f});
    r.DrawText("$ 1250", {40 * s, 80 * s}, 72 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleLeft,
               FontStyle::Bold);
    r.DrawText("Load: 340", {1040 * s, 80 * s}, 56 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleRight);
    r.DrawRect({240 * s, 1650 * s, 600 * s, 160 * s}, Color{1, 0.55f, 0.15f, 1});
    r.DrawText("START", {540 * s, 1730 * s}, 80 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleCenter,
               FontStyle::Bold);
    r.EndFrame();
}

void BM_RenderFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlPlatformOptions options;
    options.width = w;
    options.height = h;
    options.offscreen = true;
    options.vsync = false;
    options.msaaSamples = static_cast<int>(state.range(2));
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Renderer> renderer;
    try {
        platform = CreateSdlPlatform(options);
        renderer = std::make_unique<Renderer>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    DirectionalLight light;
    light.shadows = state.range(3) != 0;
    renderer->SetLight(light);
    CameraView camera;
    camera.position = {0, 9, -14};
    camera.rotation = QuatFromEuler({32, 0, 0});
    ParticleBurst burst;
    burst.Reserve(64);
    ParticleBurstSettings settings;
    settings.count = 40;
    settings.colors = {{1, 0.3f, 0.3f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.7f, 1, 1}};

    // Warm-up: the first frames size every buffer for good.
    burst.Emit(settings, {0, 2, 0}, 1);
    for (int i = 0; i < 5; ++i) {
        DrawBusyFrame(*renderer, w, h, camera, burst);
        renderer->Finish();
        platform->EndFrame();
    }
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        burst.Update(1.0f / 60.0f);
        if (!burst.alive()) burst.Emit(settings, {0, 2, 0}, 1);
        DrawBusyFrame(*renderer, w, h, camera, burst);
        renderer->Finish();
        platform->EndFrame();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before) /
                           static_cast<double>(state.iterations()));
    state.counters["draw_calls"] = renderer->stats().drawCalls;
    renderer.reset();
}
// Width, height, multisampling, shadows.
BENCHMARK(BM_RenderFrame)
    ->Args({540, 960, 4, 1})
    ->Args({540, 960, 0, 1})
    ->Args({540, 960, 0, 0})
    ->Args({1080, 1920, 4, 1})
    ->Args({1080, 1920, 0, 1})
    ->Args({1080, 1920, 0, 0})
    ->Unit(benchmark::kMillisecond);

// The same scene as components, through the engine's whole frame.
void BM_SceneFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlPlatformOptions options;
    options.offscreen = true;
    options.vsync = false;
    options.msaaSamples = 0;
    std::unique_ptr<Engine> engine;
    try {
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 1.0f / 60.0f},
                                          CreateSdlPlatform(options));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    RenderModule& module = RenderModule::Install(*engine);
    Scene& scene = engine->scene();
    GameObject* cam = scene.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 9, -14});
    cam->transform().SetEulerAngles({32, 0, 0});
    cam->AddComponent<Camera>();
    scene.CreateObject("Sun")->AddComponent<Light>()->transform().SetEulerAngles({50, -30, 0});
    GameObject* ground = scene.CreateObject("Ground");
    ground->transform().SetLocalScale({10, 1, 10});
    ground->AddComponent<MeshRenderer>()->mesh = MeshKind::Plane;
    for (int i = 0; i < 100; ++i) {
        GameObject* box = scene.CreateObject("Box");
        box->transform().SetPosition({static_cast<float>(i % 10) * 1.6f - 7.2f, 0.5f,
                                      static_cast<float>(i / 10) * 1.6f - 4.0f});
        box->AddComponent<MeshRenderer>()->color = Color{0.9f, 0.5f, 0.2f, 1};
    }
    scene.CreateObject("Aim")->AddComponent<LineRenderer>();
    auto* burst = scene.CreateObject("Fx")->AddComponent<ParticleSystem>();

    for (int i = 0; i < 5; ++i) engine->RunFrame();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        if (!burst->isPlaying()) burst->Play();
        engine->RunFrame();
        module.renderer()->Finish();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::HeapAllocations() - before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
