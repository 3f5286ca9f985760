// One frame of the real loading scene (headless: physics, UI, game
// components; no drawing), idle and with an item held under the finger, and
// what it asks of the heap once the scene has settled (the goal is nothing).
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "loading/ItemsUI.h"
#include "loading/TransportManager.h"

namespace {

using namespace haul;

void LoadingSceneFrame(benchmark::State& state) {
    const bool holding = state.range(0) != 0;
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    EngineOptions options;
    options.fixedDeltaTime = 0.02f;
    options.seed = 1;
    options.seeded = true;
    auto platform = std::make_unique<HeadlessPlatform>(1080, 1920);
    HeadlessPlatform* input = platform.get();
    Engine engine(options, std::move(platform));
    PhysicsModule::Install(engine);
    engine.AddModule(std::make_unique<UiModule>());
    assets.Attach(engine);
    engine.LoadSceneNow(0);
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    if (holding) {
        TransportManager& manager = *TransportManager::handle;
        manager.ButtonPressed(0, &*manager.allItemsUis[0]);
        // A finger resting on the screen: the held item is ray-tested and dragged every frame.
        input->QueueDown(engine.frameCount(), {540, 900});
    }
    for (int i = 0; i < 200; ++i) engine.RunFrame();

    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine.RunFrame();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    Log::SetStderr(true);
}
BENCHMARK(LoadingSceneFrame)->Arg(0)->Arg(1)->ArgName("holding")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
