// Offscreen frame times at phone resolutions, waiting for the GPU every frame,
// with heap allocations per steady-state frame:
// - BM_MatchedPair: the renderer in each shading tier against plain GL
//   drawing the same boxes and text (bench/support/MatchedScene.h), frame
//   about frame in one context, without multisampling; the ratio of the
//   medians is the figure (docs/PERFORMANCE.md has the command);
// - BM_RenderFrame: the full-feature busy scene (100 lit, shadowed boxes, a
//   ground plane, a particle burst, UI texts and panels), turning so the
//   shadow map is redrawn every frame, with and without multisampling;
// - BM_ParkedFrame: the same scene holding still, where the shadow map is kept;
// - BM_SceneFrame: the scene as components through the engine's whole frame;
// - BM_PhaseFrame: the game's own scenes drawn through the whole engine, as
//   the player sees them: loading (scene 0 idle), the drive with cargo aboard
//   (the heaviest phase) and the shop (scene 1), in each tier.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/support/BareGlScene.h"
#include "bench/support/DriveLap.h"
#include "bench/support/GameScenes.h"
#include "bench/support/MatchedScene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "driving/DriveManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletHeap.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshGrid.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "game/Game.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/TransportManager.h"

namespace {

using namespace haul;

// Draws one busy frame from BeginFrame to EndFrame: lit meshes, then particles, then the UI
// rectangles and texts. Nothing here waits for the GPU or swaps, so the caller does both
// afterwards. `turn` is in radians and is added to the yaw of each box, so passing the same value
// again leaves the boxes where they were.
void DrawBusyFrame(Renderer& r, int w, int h, const CameraView& camera, const ParticleBurst& burst,
                   float turn) {
    r.BeginFrame(w, h, camera);
    r.DrawMesh(MeshKind::Plane, glm::scale(Mat4(1), Vec3(10, 1, 10)), Color{0.5f, 0.78f, 0.4f, 1},
               false);
    for (int i = 0; i < 100; ++i) {
        // Column is i % 10 and row is i / 10, spaced 1.6 apart. Box 37 is column 7, row 3, so x =
        // 11.2 - 7.2 = 4.0 and z = 4.8 - 4.0 = 0.8. The grid spans x from -7.2 to 7.2 and z from
        // -4.0 to 10.4.
        float x = static_cast<float>(i % 10) * 1.6f - 7.2f;
        float z = static_cast<float>(i / 10) * 1.6f - 4.0f;
        // The rotation is on the right, so it applies first and each box spins about its own
        // centre; swapped, the boxes would circle the world origin. The i * 0.3 term gives
        // neighbours different angles.
        Mat4 m = glm::translate(Mat4(1), Vec3(x, 0.5f, z)) *
                 glm::rotate(Mat4(1), static_cast<float>(i) * 0.3f + turn, Vec3(0, 1, 0));
        // Red climbs from 0.3 to 0.93 across the columns and blue falls from 0.9 to 0.36 down the
        // rows, so both stay within 0 to 1.
        Color c{0.3f + 0.07f * static_cast<float>(i % 10), 0.4f,
                0.9f - 0.06f * static_cast<float>(i / 10), 1};
        r.DrawMesh(MeshKind::Box, m, c);
    }
    r.DrawParticles(burst);
    // The UI is laid out for a width of 1080 and scaled by width alone. At 540 wide s is 0.5, and
    // the START panel {240, 1650, 600, 160} becomes {120, 825, 300, 80}. The panel ends at 1810
    // before scaling, so it fits the 9:16 sizes registered below but would run off a squatter
    // screen.
    float s = static_cast<float>(w) / 1080.0f;
    r.DrawRect({0, 0, static_cast<float>(w), 160 * s}, Color{1, 1, 1, 0.4f});
    r.DrawText("$ 1250", {40 * s, 80 * s}, 72 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleLeft,
               FontStyle::Bold);
    r.DrawText("Load: 340", {1040 * s, 80 * s}, 56 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleRight);
    r.DrawRect({240 * s, 1650 * s, 600 * s, 160 * s}, Color{1, 0.55f, 0.15f, 1});
    // The anchor is the middle of the panel above: 240 + 600 / 2 = 540 and 1650 + 160 / 2 = 1730.
    // Move the two together.
    r.DrawText("START", {540 * s, 1730 * s}, 80 * s, Color{1, 1, 1, 1}, TextAnchor::MiddleCenter,
               FontStyle::Bold);
    r.EndFrame();
}

std::unique_ptr<Platform> OffscreenPlatform(benchmark::State& state, int w, int h, int msaa) {
    std::string failure;
    std::unique_ptr<Platform> platform = haul::OffscreenPlatform(w, h, msaa, failure);
    if (!platform) state.SkipWithError(failure.c_str());
    return platform;
}

// The game drawn offscreen (bench/support/GameScenes.h), or null with the
// benchmark skipped when no GL context can be made.
std::unique_ptr<DrawnGame> Drawn(benchmark::State& state, const DrawnGameOptions& options) {
    auto game = std::make_unique<DrawnGame>(HAUL_BENCH_ASSETS, options);
    if (game->failure().empty()) return game;
    state.SkipWithError(game->failure().c_str());
    return nullptr;
}

// Benchmarks that measure for a second unless --benchmark_min_time says
// otherwise: a MinTime on the registration itself would outrank the flag.
std::vector<benchmark::internal::Benchmark*>& OneSecondByDefault() {
    static std::vector<benchmark::internal::Benchmark*> list;
    return list;
}
benchmark::internal::Benchmark* OneSecond(benchmark::internal::Benchmark* b) {
    OneSecondByDefault().push_back(b);
    return b;
}

RenderQuality QualityArg(int64_t v) {
    return v ? RenderQuality::High : RenderQuality::Low;
}

// What the frames asked of the heap since `before` (from Heap()):
// allocs_per_frame, the engine's (operator new, and Bullet's heap when it
// had to ask the system), and malloc_per_frame, everything at malloc on this
// thread, the GL driver's own included (llvmpipe allocates as it draws).
struct HeapMark {
    uint64_t all = bench::HeapAllocations();
    uint64_t engine = bench::NewAllocations() + BulletHeap().fromSystem;
};
HeapMark Heap() {
    return {};
}
void CountAllocations(benchmark::State& state, const HeapMark& before) {
    const HeapMark now;
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(now.engine - before.engine) / frames);
    state.counters["malloc_per_frame"] =
        benchmark::Counter(static_cast<double>(now.all - before.all) / frames);
}

// Reorders `v` in place, since nth_element only partly sorts it. For an even count it takes the
// upper of the two middle values instead of their mean: {4, 1, 3, 2} gives index 2, which is 3. An
// empty vector gives 0.
double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The renderer and plain GL on the matched scene in one context, frame about
// frame (A B A B ...), each frame timed from its first call to the swap after
// the GPU finished. The machine's drift hits both alike, so the ratio of the
// medians holds where the absolute times do not. Width, height, tier (0 low,
// 1 high), shadows (the map redrawn every frame, as the boxes turn).
void BM_MatchedPair(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::unique_ptr<Platform> platform = OffscreenPlatform(state, w, h, 0);
    if (!platform) return;
    Renderer renderer(QualityArg(state.range(2)));
    DirectionalLight light;
    light.shadows = state.range(3) != 0;
    renderer.SetLight(light);
    reference::BareGlScene bare;
    reference::MatchedScene scene;
    int frame = 0;
    auto engineFrame = [&] {
        renderer.BeginFrame(w, h, scene.camera);
        const reference::MatchedBox* boxes = scene.Boxes(frame);
        for (int i = 0; i < reference::MatchedScene::kBoxes; ++i)
            renderer.DrawMesh(MeshKind::Box, boxes[i].model, boxes[i].color);
        const reference::MatchedScene::Line* lines = scene.Lines(w, h, frame);
        for (int l = 0; l < reference::MatchedScene::kLines; ++l)
            renderer.DrawText(lines[l].text, lines[l].at, lines[l].size, scene.textColor);
        renderer.EndFrame();
        renderer.Finish();
        platform->EndFrame();
    };
    auto bareFrame = [&] {
        bare.Draw(scene, w, h, frame);
        bare.Finish();
        platform->EndFrame();
    };
    for (int i = 0; i < 5; ++i, ++frame) {
        engineFrame();
        bareFrame();
    }
    constexpr size_t kMaxFrames = 100000;
    std::vector<double> engineMs, bareMs;
    engineMs.reserve(kMaxFrames);
    bareMs.reserve(kMaxFrames);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const HeapMark before = Heap();
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        engineFrame();
        Clock::time_point t1 = Clock::now();
        bareFrame();
        Clock::time_point t2 = Clock::now();
        if (engineMs.size() < kMaxFrames) {
            engineMs.push_back(ms(t0, t1));
            bareMs.push_back(ms(t1, t2));
        }
        ++frame;
    }
    CountAllocations(state, before);
    double engine = Median(engineMs), plain = Median(bareMs);
    state.counters["engine_ms"] = engine;
    state.counters["bare_ms"] = plain;
    state.counters["ratio"] = plain > 0 ? engine / plain : 0;
}
[[maybe_unused]] benchmark::internal::Benchmark* const kMatchedPair =
    OneSecond(benchmark::RegisterBenchmark("BM_MatchedPair", BM_MatchedPair))
        ->ArgNames({"w", "h", "high", "shadows"})
        ->Args({540, 960, 0, 0})
        ->Args({540, 960, 1, 0})
        ->Args({540, 960, 0, 1})
        ->Args({540, 960, 1, 1})
        ->Args({1080, 1920, 0, 0})
        ->Args({1080, 1920, 1, 0})
        ->Args({1080, 1920, 0, 1})
        ->Args({1080, 1920, 1, 1})
        ->Unit(benchmark::kMillisecond);

// The busy scene: width, height, multisampling, shadows, tier, turning.
void BusyFrames(benchmark::State& state, bool turning) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::unique_ptr<Platform> platform =
        OffscreenPlatform(state, w, h, static_cast<int>(state.range(2)));
    if (!platform) return;
    Renderer renderer(QualityArg(state.range(4)));
    DirectionalLight light;
    light.shadows = state.range(3) != 0;
    renderer.SetLight(light);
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
    int frame = 0;
    auto draw = [&] {
        float turn = turning ? static_cast<float>(frame) / 60.0f : 0.0f;
        DrawBusyFrame(renderer, w, h, camera, burst, turn);
        renderer.Finish();
        platform->EndFrame();
        ++frame;
    };
    for (int i = 0; i < 5; ++i) draw();
    int shadowDraws = 0;
    const HeapMark before = Heap();
    for (auto _ : state) {
        if (turning) {
            burst.Update(1.0f / 60.0f);
            if (!burst.alive()) burst.Emit(settings, {0, 2, 0}, 1);
        }
        draw();
        shadowDraws += renderer.stats().shadowMapDrawn ? 1 : 0;
    }
    CountAllocations(state, before);
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["shadow_redraws"] = benchmark::Counter(static_cast<double>(shadowDraws) /
                                                          static_cast<double>(state.iterations()));
}

void BM_RenderFrame(benchmark::State& state) {
    BusyFrames(state, true);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"w", "h", "msaa", "shadows", "high"})
    ->Args({540, 960, 4, 1, 1})
    ->Args({540, 960, 0, 1, 1})
    ->Args({540, 960, 0, 1, 0})
    ->Args({1080, 1920, 4, 1, 1})
    ->Args({1080, 1920, 0, 1, 1})
    ->Args({1080, 1920, 0, 1, 0})
    ->Unit(benchmark::kMillisecond);

// Nothing moves (the shop, a loading screen): the shadow map is drawn once.
void BM_ParkedFrame(benchmark::State& state) {
    BusyFrames(state, false);
}
BENCHMARK(BM_ParkedFrame)
    ->ArgNames({"w", "h", "msaa", "shadows", "high"})
    ->Args({1080, 1920, 0, 1, 1})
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
    const HeapMark before = Heap();
    for (auto _ : state) {
        if (!burst->isPlaying()) burst->Play();
        engine->RunFrame();
        module.renderer()->Finish();
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

// kDragging: the loading yard with an item held and carried round over the
// bed every frame, as a finger drags it (the item's transform written).
enum Phase { kLoading = 0, kDriving = 1, kShop = 2, kDragging = 3 };

// Phase, tier (0 low, 1 high), at 540 x 960 without multisampling.
void BM_PhaseFrame(benchmark::State& state) {
    const auto phase = static_cast<Phase>(state.range(0));
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<DrawnGame> game =
        Drawn(state, {.quality = QualityArg(state.range(1)), .scene = phase == kShop ? 1 : 0});
    if (!game) return;
    Engine& engine = game->engine();
    RenderModule& render = game->render();
    if (phase == kDriving) StartTheDrive(engine);
    Transform* held = nullptr;
    if (phase == kDragging) {
        TransportManager& manager = *TransportManager::handle;
        manager.ButtonPressed(0, &*manager.allItemsUis[0]);
        held = &*manager.gameObject().GetComponent<MoveWithMouse>()->Damga;
    }
    float dragAngle = 0;
    std::optional<DriveLap> lap;
    if (phase == kDriving) lap.emplace(engine, 250, 0);
    auto carry = [&] {
        if (!held) return;
        dragAngle += 0.05f;
        held->SetPosition({std::sin(dragAngle) * 0.6f, 2.6f, -1.1f + std::cos(dragAngle) * 0.8f});
    };
    // The warm-up carries the item one lap too: the first frame it moves,
    // llvmpipe compiles a new variant of a shader (about 4,400 operator new
    // calls inside LLVM, once), which is the driver's start-up, not a frame's.
    for (int i = 0; i < 130; ++i) {
        engine.RunFrame();
        if (i >= 60) carry();
    }

    int shadowDraws = 0;
    const HeapMark before = Heap();
    for (auto _ : state) {
        engine.RunFrame();
        render.renderer()->Finish();
        shadowDraws += render.renderer()->stats().shadowMapDrawn ? 1 : 0;
        if (lap) lap->AfterFrame();
        carry();
    }
    CountAllocations(state, before);
    state.counters["shadow_redraws"] = benchmark::Counter(static_cast<double>(shadowDraws) /
                                                          static_cast<double>(state.iterations()));
    state.counters["draw_calls"] = render.renderer()->stats().drawCalls;
    state.counters["driving"] =
        phase == kDriving && DriveManager::handle->_driveEvents == DriveEvents::Driving ? 1 : 0;
    Log::SetStderr(true);
}
BENCHMARK(BM_PhaseFrame)
    ->ArgNames({"phase", "high"})
    ->ArgsProduct({{kLoading, kDriving, kShop, kDragging}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The drive's whole frame, drawn, on level `range(0)`: the truck on the
// level's first straight with five items aboard, put back to its start every
// 150 frames (10.5 units, short of the first obstacle any level puts on its
// first straight), so every level is measured on the same stretch of its road
// with the rest of its world around it (level 1 is the reference).
constexpr int kLevelLap = 150;
void BM_LevelDriveFrame(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<DrawnGame> game = Drawn(
        state, {.quality = QualityArg(0), .gui = false, .level = static_cast<int>(state.range(0))});
    if (!game) return;
    Engine& engine = game->engine();
    RenderModule& render = game->render();
    StartTheDrive(engine);
    DriveLap lap(engine, kLevelLap, 60);
    const HeapMark before = Heap();
    for (auto _ : state) {
        engine.RunFrame();
        render.renderer()->Finish();
        lap.AfterFrame();
    }
    CountAllocations(state, before);
    state.counters["objects"] = engine.scene().objectCount();
    const RenderStats& stats = render.renderer()->stats();
    state.counters["draw_calls"] = stats.drawCalls;
    // What the last frame went through: the grid's meshes, those in the cells
    // it visited, those drawn, and the shadow casters in the box and drawn.
    state.counters["meshes"] = MeshGrid::Get().counts().meshes;
    state.counters["visited"] = MeshGrid::Get().counts().meshesVisited;
    state.counters["drawn"] = stats.meshInstances;
    state.counters["casters"] = stats.shadowCasters;
    state.counters["casters_drawn"] = stats.castersDrawn;
    Log::SetStderr(true);
}
BENCHMARK(BM_LevelDriveFrame)
    ->ArgName("level")
    ->Arg(1)
    ->Arg(12)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);

// Scene 0's loading frame with `extra` more meshes (boxes, some casting
// shadows) laid out along a road three times as long as today's, all out
// of view behind the finish: what a longer level costs while its far part
// is off screen. Counters: meshes registered, and those in the grid cells
// the frame visited.
void BM_OffScreenMeshes(benchmark::State& state) {
    const int extra = static_cast<int>(state.range(0));
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<DrawnGame> game = Drawn(state, {.warmUpFrames = 0});
    if (!game) return;
    Engine& engine = game->engine();
    RenderModule& render = game->render();
    for (int i = 0; i < extra; ++i) {
        GameObject* o = engine.scene().CreateObject("Far");
        o->transform().SetPosition({static_cast<float>(i % 12) * 3.0f - 18.0f, 0.5f,
                                    400.0f + static_cast<float>(i / 12) * 8.0f});
        auto* m = o->AddComponent<MeshRenderer>();
        m->castShadows = i % 2 == 0;
    }
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    const HeapMark before = Heap();
    for (auto _ : state) {
        engine.RunFrame();
        render.renderer()->Finish();
    }
    CountAllocations(state, before);
    state.counters["meshes"] = MeshGrid::Get().counts().meshes;
    state.counters["visited"] = MeshGrid::Get().counts().meshesVisited;
    state.counters["drawn"] = render.renderer()->stats().meshInstances;
    Log::SetStderr(true);
}
[[maybe_unused]] benchmark::internal::Benchmark* const kOffScreenMeshes =
    OneSecond(benchmark::RegisterBenchmark("BM_OffScreenMeshes", BM_OffScreenMeshes))
        ->ArgName("extra")
        ->Arg(0)
        ->Arg(730)
        ->Unit(benchmark::kMillisecond);

// Scene 0 through the whole engine (physics, render, UI, GUI; the device's
// tier, no multisampling, the light's shadows) against plain GL drawing the
// meshes the engine found in view that frame (BareGlScene::DrawMeshes), in
// one context, frame about frame; the ratio of the medians is the figure.
// Phase (0 loading, 1 the drive), width, height, UI (0: every canvas
// hidden, the 3D alone).
void BM_ScenePair(benchmark::State& state) {
    const auto phase = static_cast<Phase>(state.range(0));
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<DrawnGame> game = Drawn(state, {.width = w, .height = h});
    if (!game) return;
    Engine& engine = game->engine();
    RenderModule& render = game->render();
    if (phase == kDriving) StartTheDrive(engine);
    if (state.range(3) == 0)
        for (Component* c : engine.scene().components())
            if (dynamic_cast<Canvas*>(c)) c->gameObject().SetActive(false);
    std::optional<DriveLap> lap;
    if (phase == kDriving) lap.emplace(engine, 250, 0);
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    Renderer& renderer = *render.renderer();
    reference::BareGlScene bare;

    // What the engine's last frame had in view, read outside the timed frames.
    std::vector<reference::BareGlScene::Mesh> seen;
    seen.reserve(1024);
    CameraView camera;
    auto capture = [&] {
        seen.clear();
        for (Component* c : engine.scene().components()) {
            auto* m = dynamic_cast<MeshRenderer*>(c);
            if (!m || !m->isActiveAndEnabled()) continue;
            Mat4 model = m->transform().localToWorldMatrix();
            if (renderer.DrawsInView(TransformAabb(MeshBounds(m->mesh), model),
                                     m->color.a >= 0.999f))
                seen.push_back({m->mesh, model, m->color});
        }
        camera = Camera::main()->view();
    };
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    constexpr size_t kMaxFrames = 100000;
    std::vector<double> engineMs, bareMs;
    engineMs.reserve(kMaxFrames);
    bareMs.reserve(kMaxFrames);
    // The process's CPU time, the driver's rasteriser threads included: what
    // each side costs the machine, not only its own thread.
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    double engineCpu = 0, bareCpu = 0;
    int frame = 0;
    double visible = 0;
    // Casters in the shadow map's box, and those drawn into the map (or its
    // copy of the still ones' depth): how often the kept depth serves.
    double casters = 0, castersDrawn = 0;
    // No allocation count here: the driver allocates as the two programs
    // take turns (none with the bare side left out); BM_PhaseFrame counts
    // the engine's frames alone.
    for (auto _ : state) {
        double c0 = cpuMs();
        Clock::time_point t0 = Clock::now();
        engine.RunFrame();
        renderer.Finish();
        Clock::time_point t1 = Clock::now();
        double c1 = cpuMs();
        casters += renderer.stats().shadowCasters;
        castersDrawn += renderer.stats().castersDrawn;
        capture();
        visible += static_cast<double>(seen.size());
        double c2 = cpuMs();
        Clock::time_point t2 = Clock::now();
        bare.DrawMeshes(seen, camera, w, h);
        bare.Finish();
        engine.platform().EndFrame();
        Clock::time_point t3 = Clock::now();
        double c3 = cpuMs();
        engineCpu += c1 - c0;
        bareCpu += c3 - c2;
        if (engineMs.size() < kMaxFrames) {
            engineMs.push_back(ms(t0, t1));
            bareMs.push_back(ms(t2, t3));
        }
        ++frame;
        if (lap) lap->AfterFrame();
    }
    double mine = Median(engineMs), plain = Median(bareMs);
    state.counters["engine_ms"] = mine;
    state.counters["bare_ms"] = plain;
    state.counters["ratio"] = plain > 0 ? mine / plain : 0;
    state.counters["engine_cpu_ms"] = engineCpu / std::max(frame, 1);
    state.counters["bare_cpu_ms"] = bareCpu / std::max(frame, 1);
    state.counters["megapixels"] = static_cast<double>(w) * h * 1e-6;
    state.counters["visible"] = visible / static_cast<double>(std::max(frame, 1));
    state.counters["casters"] = casters / static_cast<double>(std::max(frame, 1));
    state.counters["casters_drawn"] = castersDrawn / static_cast<double>(std::max(frame, 1));
    state.counters["meshes"] = MeshGrid::Get().counts().meshes;
    state.counters["driving"] =
        phase == kDriving && DriveManager::handle->_driveEvents == DriveEvents::Driving ? 1 : 0;
    Log::SetStderr(true);
}
[[maybe_unused]] benchmark::internal::Benchmark* const kScenePair =
    OneSecond(benchmark::RegisterBenchmark("BM_ScenePair", BM_ScenePair))
        ->ArgNames({"phase", "w", "h", "ui"})
        ->ArgsProduct({{kLoading, kDriving}, {540}, {960}, {1, 0}})
        ->ArgsProduct({{kLoading, kDriving}, {1080}, {1920}, {1, 0}})
        ->Unit(benchmark::kMillisecond);

// The same from a quarter of a megapixel to nearly four (portrait 9:16),
// the drive with its UI: how the cost grows with the pixels
// (scripts/plot-bench pixels).
[[maybe_unused]] benchmark::internal::Benchmark* const kScenePixels =
    OneSecond(benchmark::RegisterBenchmark("BM_ScenePixels", BM_ScenePair))
        ->ArgNames({"phase", "w", "h", "ui"})
        ->Args({kDriving, 360, 640, 1})
        ->Args({kDriving, 540, 960, 1})
        ->Args({kDriving, 720, 1280, 1})
        ->Args({kDriving, 1080, 1920, 1})
        ->Args({kDriving, 1440, 2560, 1})
        ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bool minTimeGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--benchmark_min_time")) minTimeGiven = true;
    if (!minTimeGiven)
        for (benchmark::internal::Benchmark* b : OneSecondByDefault()) b->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
