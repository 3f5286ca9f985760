// The levels: making a road past the hand-made ones and holding it to the
// level checks, the checks alone on a copy, and scene 0's load on a level
// against its load on level 1 in the same run (the old road, the longest
// hand-made level, the first and a plateau generated one).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "bench/support/GameScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelCheck.h"
#include "levels/LevelGenerator.h"

namespace {

using namespace haul;

// The text made, read as a template, copied and checked: what placing a
// generated level costs the first time (the piece templates already read).
void GenerateAndCheck(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    const int number = static_cast<int>(state.range(0));
    GenerateLevel(assets, number);
    for (auto _ : state) {
        state.PauseTiming();
        // Another text under the path: the next one is read and checked anew.
        assets.ProvideTemplateText(GeneratedLevelPath(number), "{}");
        state.ResumeTiming();
        benchmark::DoNotOptimize(GenerateLevel(assets, number).digest);
    }
    Log::SetStderr(true);
}
BENCHMARK(GenerateAndCheck)->Arg(13)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void GenerateTextOnly(benchmark::State& state) {
    const int number = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GenerateLevelText(number));
}
BENCHMARK(GenerateTextOnly)->Arg(13)->Arg(40)->Unit(benchmark::kMicrosecond);

// The rules alone, on a copy already made.
void CheckOnly(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    const int number = static_cast<int>(state.range(0));
    const std::string path = PrepareLevel(assets, number);
    Scene scratch(-1, "bench");
    const GameObject* root = CopyUnwoken(assets.LoadTemplate(path), scratch);
    for (auto _ : state) benchmark::DoNotOptimize(FindLevelProblems(*root, path).size());
    Log::SetStderr(true);
}
BENCHMARK(CheckOnly)->Arg(1)->Arg(4)->Arg(40)->Unit(benchmark::kMicrosecond);

// Scene 0 loaded on level 1 and on level N in turn, each load timed: the
// counters give both (milliseconds of the thread's CPU, each from the shop
// scene) and their ratio. The level is made and
// checked before the first load, as the game does, so the loads are the reloads a player sees after
// a finish or a fall.
void SceneZeroLoadAgainstLevelOne(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    Engine engine(BenchOptions(0.02f), std::make_unique<HeadlessPlatform>(1080, 1920));
    PhysicsModule::Install(engine);
    engine.AddModule(std::make_unique<UiModule>());
    const int number = static_cast<int>(state.range(0));
    int level = 1;
    engine.SetSceneBuilder(
        [&](Engine&, Scene& scene, int index) {
            assets.FillSlot(kLevelSlot, PrepareLevel(assets, level));
            assets.BuildScene(index, scene);
        },
        assets.sceneCount());
    // The thread's own CPU time: other work on a shared machine stays out.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    };
    auto load = [&](int which) {
        // From the shop, as after a finish: the scene that goes is the same
        // for both.
        engine.LoadSceneNow(1);
        level = which;
        const double start = now();
        engine.LoadSceneNow(0);
        return now() - start;
    };
    load(1);
    load(number);
    double one = 0, other = 0;
    for (auto _ : state) {
        one += load(1);
        other += load(number);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["level1_ms"] = one / n;
    state.counters["levelN_ms"] = other / n;
    state.counters["ratio"] = other / one;
    Log::SetStderr(true);
}
BENCHMARK(SceneZeroLoadAgainstLevelOne)
    ->Arg(4)
    ->Arg(12)
    ->Arg(13)
    ->Arg(40)
    ->ArgName("level")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
