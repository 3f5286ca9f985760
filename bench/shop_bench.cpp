// One frame of the real shop scene (headless: UI and game components, no
// drawing) with every upgrade part on the truck, and with a part popping in
// and its burst flying; and what the frame asks of the heap (the goal is nothing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "shop/UpgradeSceneController.h"

namespace {

using namespace haul;

void ShopSceneFrame(benchmark::State& state) {
    const bool popping = state.range(0) != 0;
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    std::string dir = (std::filesystem::temp_directory_path() / "haul-shop-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string prefs = dir + "/prefs.json";
    // Maxed when idle; one part short of it when a purchase is to pop in.
    std::ofstream(prefs) << (popping ? R"({"Money": 100000, "Upg": 8})" : R"({"Upg": 9})");
    Prefs::Open(prefs);

    EngineOptions options;
    options.fixedDeltaTime = 0.02f;
    Engine engine(options, std::make_unique<HeadlessPlatform>(1080, 1920));
    engine.AddModule(std::make_unique<UiModule>());
    assets.Attach(engine);
    engine.LoadSceneNow(1);
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    if (popping) UpgradeSceneController::FindIn(engine.scene())->UpgradeButtonClicked();
    engine.RunFrame();  // the pop-in's first frame

    // A pop-in lasts 50 frames at this step: the popping case is timed over
    // 40 of them, the idle one as long as the library likes.
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine.RunFrame();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(dir);
    Log::SetStderr(true);
}
BENCHMARK(ShopSceneFrame)->Arg(0)->ArgName("popping")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShopSceneFrame)
    ->Arg(1)
    ->ArgName("popping")
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
