// One frame of the real loading scene (headless: physics, UI, game
// components; no drawing), idle and with an item held under the finger; one
// frame of the drive with cargo aboard, beside a raw Bullet world of the same
// bodies moved the same way; and what each frame asks of the heap once the
// scene has settled (the goal is nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/support/GameScenes.h"
#include "bench/support/RawBulletWorld.h"
#include "bench/support/SceneBodies.h"
#include "driving/DriveManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "loading/FillBarController.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/TransportManager.h"

namespace {

using namespace haul;

void LoadingSceneFrame(benchmark::State& state) {
    const bool holding = state.range(0) != 0;
    Log::SetStderr(false);
    RegisterAllComponents();
    HeadlessGame game(HAUL_BENCH_ASSETS, 0.02f);
    Engine& engine = game.engine();
    HeadlessPlatform& input = game.input();
    if (holding) {
        TransportManager& manager = *TransportManager::handle;
        manager.ButtonPressed(0, &*manager.allItemsUis[0]);
        // A finger resting on the screen: the held item is ray-tested and dragged every frame.
        input.QueueDown(engine.frameCount(), {540, 900});
    }
    for (int i = 0; i < 200; ++i) engine.RunFrame();

    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine.RunFrame();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    Log::SetStderr(true);
}
BENCHMARK(LoadingSceneFrame)->Arg(0)->Arg(1)->ArgName("holding")->Unit(benchmark::kMicrosecond);

constexpr float kDt = 0.02f;
// The truck goes back to its start this often, so that it stays on the first
// straight (and short of the barrier) however many frames are measured.
constexpr int kFramesPerLap = 250;

// Scene 0 after loading five items onto the bed and pressing the start-drive
// button: the truck drives straight ahead at the full forward factor. With
// `audio`, the sound module of a headless run too (the engine's hum plays).
void DrivingFrame(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    HeadlessGame game(HAUL_BENCH_ASSETS, kDt, 0, state.range(0) != 0);
    Engine& engine = game.engine();
    TransportManager& manager = *TransportManager::handle;
    StartTheDrive(engine);
    DriveManager& drive = *DriveManager::handle;
    Transform& truck = drive.rb->transform();
    auto lapBack = [&] { truck.SetPosition({0, truck.position().y, 0}); };
    lapBack();
    for (int i = 0; i < 100; ++i) engine.RunFrame();
    lapBack();
    for (int i = 0; i < 20; ++i) engine.RunFrame();
    const SceneBodies bodies = Snapshot(engine.scene(), *drive.rb, manager.allSpawnedObjectList);

    int frame = 0;
    uint64_t before = bench::HeapAllocations();
    const double started = ThreadSeconds();
    for (auto _ : state) {
        engine.RunFrame();
        if (++frame % kFramesPerLap == 0) lapBack();
    }
    const double frameSeconds = (ThreadSeconds() - started) / frame;
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["cargo"] = static_cast<double>(manager.allSpawnedObjectList.size());
    state.counters["driving"] = drive._driveEvents == DriveEvents::Driving ? 1 : 0;

    // The same bodies on bare Bullet, the truck and its cargo moved each step
    // as the drive moves them, for as many steps.
    // At Bullet's defaults, and with the game's own contact settings (the
    // game's Bullet step without the wrapper).
    const double rawSeconds = RawBulletFrameSeconds(bodies, frame, kDt, true, kFramesPerLap);
    state.counters["raw_bullet_us"] = rawSeconds * 1e6;
    state.counters["ratio_to_raw"] = frameSeconds / rawSeconds;
    SetRawBulletContacts(RawContacts::Game);
    const double ownSeconds = RawBulletFrameSeconds(bodies, frame, kDt, true, kFramesPerLap);
    SetRawBulletContacts(RawContacts::BulletDefaults);
    state.counters["raw_own_settings_us"] = ownSeconds * 1e6;
    state.counters["ratio_to_own_step"] = frameSeconds / ownSeconds;
    state.counters["bodies"] = static_cast<double>(bodies.bodies.size());
    // Kinematic in both worlds: none here, as the drive makes the truck
    // dynamic and moves it by its transform (moving obstacles would be).
    state.counters["kinematic_bodies"] = static_cast<double>(std::count_if(
        bodies.bodies.begin(), bodies.bodies.end(), [](const BodyDesc& d) { return d.kinematic; }));
    Log::SetStderr(true);
}
BENCHMARK(DrivingFrame)->Arg(0)->Arg(1)->ArgName("audio")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
