// How one headless frame of scene 0 grows with the cargo aboard: 8, 16, 32
// and 64 crates (boxes), barrels (cylinders) or beach balls (spheres)
// stacked on the truck's bed, standing while loading and
// carried on the drive, each beside a raw Bullet world of the same bodies
// (moved the same way on the drive), with the heap allocations per frame.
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
#include "engine/data/Template.h"
#include "engine/physics/BulletHeap.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "loading/FillBarController.h"
#include "loading/ItemData.h"
#include "loading/TransportManager.h"

namespace {

using namespace haul;

constexpr float kDt = 0.02f;
constexpr int kFramesPerLap = 250;  // the drive goes back to its start this often

// Items at a third of the game's size (so that 64 stack low and stay put),
// in layers of 4 x 6 over the bed, dropped as the game drops them. `kind` is
// the item's place in the manager's list (0 crate, 1 barrel, 2 beach ball).
void StackItems(Engine& engine, TransportManager& manager, int count, int kind) {
    const TemplatePtr& crate = manager.transportableItems.at(static_cast<size_t>(kind));
    const float layerHeight = kind == 1 ? 0.7f : 0.44f;  // a barrel stands 0.6 tall
    for (int k = 0; k < count; ++k) {
        int layer = k / 24, cell = k % 24;
        Vec3 at(-0.69f + 0.46f * static_cast<float>(cell % 4), 1.31f + layerHeight * layer,
                -1.9f + 0.46f * static_cast<float>(cell / 4));
        GameObject* item = Instantiate(crate, at);
        item->transform().SetLocalScale(item->transform().localScale() * 0.3f);
        item->GetComponent<ItemData>()->Id = kind;
        item->GetComponent<Rigidbody>()->SetKinematic(false);
        manager.allSpawnedObjectList.push_back(&item->transform());
        if (cell == 23) {
            for (int i = 0; i < 20; ++i) engine.RunFrame();
        }
    }
}

void CargoFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool driving = state.range(1) != 0;
    Log::SetStderr(false);
    RegisterAllComponents();
    HeadlessGame game(HAUL_BENCH_ASSETS, kDt);
    Engine& engine = game.engine();

    TransportManager& manager = *TransportManager::handle;
    StackItems(engine, manager, count, static_cast<int>(state.range(2)));
    for (int i = 0; i < 100; ++i) engine.RunFrame();
    DriveManager& drive = *DriveManager::handle;
    Transform& truck = drive.rb->transform();
    auto lapBack = [&] { truck.SetPosition({0, truck.position().y, 0}); };
    if (driving) {
        manager.StartDrivingGame();
        for (int i = 0; i < 100; ++i) engine.RunFrame();
        lapBack();
        for (int i = 0; i < 20; ++i) engine.RunFrame();
    }
    const SceneBodies bodies = Snapshot(engine.scene(), *drive.rb, manager.allSpawnedObjectList);

    int frame = 0;
    const uint64_t bulletBefore = BulletHeap().fromSystem;
    uint64_t before = bench::HeapAllocations();
    const double started = ThreadSeconds();
    for (auto _ : state) {
        engine.RunFrame();
        if (driving && ++frame % kFramesPerLap == 0) lapBack();
        if (!driving) ++frame;
    }
    const double frameSeconds = (ThreadSeconds() - started) / frame;
    // Read before the counters are filed: filing them allocates.
    const uint64_t allocs = bench::HeapAllocations() - before;
    const uint64_t bulletAllocs = BulletHeap().fromSystem - bulletBefore;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    // Of those, Bullet's that its kept blocks could not serve (a new high of
    // pairs or manifolds grows an array once), over the whole measure.
    state.counters["bullet_system_allocs"] = static_cast<double>(bulletAllocs);
    // What is aboard as measured: a crate that fell off is no longer cargo.
    state.counters["cargo"] = static_cast<double>(manager.allSpawnedObjectList.size());
    int sleeping = 0;
    for (const Ref<Transform>& item : manager.allSpawnedObjectList)
        if (const Rigidbody* body = item->gameObject().GetComponent<Rigidbody>();
            body && body->IsSleeping())
            ++sleeping;
    state.counters["asleep"] = sleeping;

    // At Bullet's defaults, and with the game's own contact settings (the
    // game's Bullet step without the wrapper).
    const double rawSeconds = RawBulletFrameSeconds(bodies, frame, kDt, driving, kFramesPerLap);
    state.counters["raw_bullet_us"] = rawSeconds * 1e6;
    state.counters["ratio_to_raw"] = frameSeconds / rawSeconds;
    SetRawBulletContacts(RawContacts::Game);
    const double ownSeconds = RawBulletFrameSeconds(bodies, frame, kDt, driving, kFramesPerLap);
    SetRawBulletContacts(RawContacts::BulletDefaults);
    state.counters["raw_own_settings_us"] = ownSeconds * 1e6;
    state.counters["ratio_to_own_step"] = frameSeconds / ownSeconds;
    // Kinematic in both worlds: the truck while loading; the drive makes it
    // dynamic and moves it by its transform.
    state.counters["kinematic_bodies"] = static_cast<double>(std::count_if(
        bodies.bodies.begin(), bodies.bodies.end(), [](const BodyDesc& d) { return d.kinematic; }));
    Log::SetStderr(true);
}
BENCHMARK(CargoFrame)
    ->ArgNames({"items", "driving", "kind"})
    ->ArgsProduct({{8, 16, 32, 64}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
