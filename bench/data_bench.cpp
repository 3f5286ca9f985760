// The scene data path: building the loading scene from its file (templates
// already read), and copying an item template as the game does when a
// player picks an item.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/BuildCheck.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/Game.h"
#include "game/Startup.h"

namespace {

using namespace haul;

std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.fixedDeltaTime = 0.02f;
    options.seed = 1;
    options.seeded = true;
    return std::make_unique<Engine>(options, std::make_unique<HeadlessPlatform>(1080, 1920));
}

void BuildLoadingScene(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    std::unique_ptr<Engine> engine = MakeEngine();
    {
        Scene warm(0, "warm");
        assets.BuildScene(0, warm);  // reads the templates once
    }
    for (auto _ : state) {
        Scene scene(0, "bench");
        assets.BuildScene(0, scene);
        benchmark::DoNotOptimize(scene.objectCount());
    }
    Log::SetStderr(true);
}
BENCHMARK(BuildLoadingScene)->Unit(benchmark::kMicrosecond);

// What the start pays for scene 0 with nothing read yet (fresh assets each
// time), without and with the whole build's check before it: the check reads
// and copies scene 1 and the start-up set too, and scene 0 is then built from
// the prototype the check kept.
void ColdStartScene(benchmark::State& state, bool checkFirst) {
    Log::SetStderr(false);
    RegisterAllComponents();
    std::unique_ptr<Engine> engine = MakeEngine();
    const BuildCheckOptions needs = GameBuildNeeds({"", false});
    for (auto _ : state) {
        AssetDatabase assets(HAUL_BENCH_ASSETS);
        if (checkFirst && !CheckBuild(assets, needs).empty()) state.SkipWithError("bad build");
        Scene scene(0, "bench");
        assets.BuildScene(0, scene);
        benchmark::DoNotOptimize(scene.objectCount());
    }
    Log::SetStderr(true);
}
BENCHMARK_CAPTURE(ColdStartScene, SceneZeroOnly, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdStartScene, WholeBuildCheckedFirst, true)->Unit(benchmark::kMillisecond);

// Copies of the crate (five objects, a body and its collider, item data),
// woken in a scene with physics; cleared away outside the timing.
void InstantiateItem(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    std::unique_ptr<Engine> engine = MakeEngine();
    PhysicsModule::Install(*engine);
    assets.Attach(*engine);
    engine->LoadSceneNow(1);
    TemplatePtr crate = assets.LoadTemplate("templates/items/crate.json");
    std::vector<GameObject*> made;
    made.reserve(64);
    for (auto _ : state) {
        made.push_back(Instantiate(crate, Vec3(0, 50, 0)));
        if (made.size() == 64) {
            state.PauseTiming();
            for (GameObject* o : made) engine->Destroy(o);
            made.clear();
            engine->RunFrame();
            state.ResumeTiming();
        }
    }
    Log::SetStderr(true);
}
BENCHMARK(InstantiateItem)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
