// What a level's size costs: scene 0's build and the driving frame on the
// first level, the longest hand-made one and a generated one, in one run.
// Level 1 is the reference the others are held to.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/AllocationCounter.h"
#include "bench/support/DriveLap.h"
#include "bench/support/GameScenes.h"
#include "driving/DriveManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Game.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelProgress.h"
#include "loading/TransportManager.h"

namespace haul {
namespace {

constexpr float kDt = 0.02f;
constexpr int kLap = 150;

// The shipped assets, or the folder in $HAUL_BENCH_ASSETS (a designer's levels).
std::string Assets() {
    const char* dir = std::getenv("HAUL_BENCH_ASSETS");
    return dir && *dir ? dir : HAUL_BENCH_ASSETS;
}

// Scene 0 built anew, level `range(0)`, each iteration.
void SceneLoad(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    const int level = static_cast<int>(state.range(0));
    HeadlessGame game(Assets(), kDt, 0, false, level);
    for (auto _ : state) {
        game.engine().LoadSceneNow(0);
        benchmark::DoNotOptimize(game.engine().scene().objectCount());
    }
    state.counters["objects"] = game.engine().scene().objectCount();
    Log::SetStderr(true);
}

// The drive along level `range(0)`: five items aboard, the truck driven by
// the drive manager at the full forward factor straight along the first
// straight and put back to its start every 150 frames (10.5 units, short of
// the first obstacle or plank stretch any level lays), so that every level
// is measured on the same stretch of road with the rest of its world around
// and the same cargo aboard (the "cargo" counter shows it).
void DrivingFrame(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    const int level = static_cast<int>(state.range(0));
    HeadlessGame game(Assets(), kDt, 0, false, level);
    Engine& engine = game.engine();
    StartTheDrive(engine);
    DriveLap lap(engine, kLap, 50);
    const uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        engine.RunFrame();
        lap.AfterFrame();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = engine.scene().objectCount();
    state.counters["cargo"] =
        static_cast<double>(TransportManager::handle->allSpawnedObjectList.size());
    Log::SetStderr(true);
}

BENCHMARK(SceneLoad)->Arg(1)->Arg(12)->Arg(40)->ArgName("level")->Unit(benchmark::kMillisecond);
BENCHMARK(DrivingFrame)->Arg(1)->Arg(12)->Arg(40)->ArgName("level")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
