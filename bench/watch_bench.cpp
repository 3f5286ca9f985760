// --watch: building scene 0 again after a save against the game's own loads of
// it (the first, which reads every file, and a retry, whose templates are
// already read), and a frame of scene 0 with the watch on and nothing saved
// against one without it: its time and what it asks of the heap (the goal is
// nothing).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "bench/support/GameScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/FileWatcher.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "game/SceneWatch.h"

namespace {

using namespace haul;

std::unique_ptr<Engine> MakeEngine() {
    auto engine = std::make_unique<Engine>(BenchOptions(0.02f),
                                           std::make_unique<HeadlessPlatform>(1080, 1920));
    PhysicsModule::Install(*engine);
    engine->AddModule(std::make_unique<UiModule>());
    return engine;
}

// 0: the first load (a database that has read nothing: every file read);
// 1: a retry's load (templates kept from the last); 2: the watch's reload
// after a save of the tree template (placed by the scene and by the level);
// 3: the watch's reload reading every file again.
void LoadSceneZero(benchmark::State& state) {
    const int how = static_cast<int>(state.range(0));
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<AssetDatabase> assets = std::make_unique<AssetDatabase>(HAUL_BENCH_ASSETS);
    std::unique_ptr<Engine> engine = MakeEngine();
    AssetDatabase** current = new AssetDatabase*(assets.get());
    engine->SetSceneBuilder(
        [current](Engine&, Scene& scene, int index) { (*current)->BuildScene(index, scene); },
        assets->sceneCount());
    SceneWatch* watch = nullptr;
    if (how >= 2) {
        auto module = std::make_unique<SceneWatch>(*assets, CreateFileWatcher(HAUL_BENCH_ASSETS));
        watch = module.get();
        engine->AddModule(std::move(module));
    }
    engine->LoadSceneNow(0);
    for (auto _ : state) {
        if (how == 0) {
            state.PauseTiming();
            // The old scene goes with the next load; its database goes first.
            assets.reset();
            state.ResumeTiming();
            assets = std::make_unique<AssetDatabase>(HAUL_BENCH_ASSETS);
            *current = assets.get();
            engine->LoadSceneNow(0);
        } else if (how == 1) {
            engine->LoadSceneNow(0);
        } else if (how == 2) {
            watch->Reload(*engine, {"templates/scenery/tree.json"});
        } else {
            watch->Reload(*engine);
        }
    }
    if (watch && watch->reloadCount() != static_cast<int>(state.iterations()))
        state.SkipWithError("a reload failed");
    engine.reset();
    assets.reset();
    delete current;
    Log::SetStderr(true);
}
BENCHMARK(LoadSceneZero)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("first_retry_watchtree_watchall")
    ->Unit(benchmark::kMillisecond);

// Scene 0 idle, 200 frames in, with (1) or without (0) the watch on its folder.
void IdleFrame(benchmark::State& state) {
    const bool watching = state.range(0) != 0;
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    std::unique_ptr<Engine> engine = MakeEngine();
    assets.Attach(*engine);
    SceneWatch* watch = nullptr;
    if (watching) {
        auto module = std::make_unique<SceneWatch>(assets, CreateFileWatcher(HAUL_BENCH_ASSETS));
        watch = module.get();
        engine->AddModule(std::move(module));
    }
    engine->LoadSceneNow(0);
    for (int i = 0; i < 200; ++i) engine->RunFrame();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine->RunFrame();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    if (watch && watch->reloadCount() != 0) state.SkipWithError("the idle scene was reloaded");
    engine.reset();
    Log::SetStderr(true);
}
BENCHMARK(IdleFrame)->Arg(0)->Arg(1)->ArgName("watching")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
