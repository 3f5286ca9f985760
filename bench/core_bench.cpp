// The cost of one frame of the core loop, and what it asks of the heap once
// the scene has settled (the goal is nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

class Spinner : public Component {
    HAUL_COMPONENT(Spinner)
  public:
    void Update() override {
        angle += 90.0f * Time::deltaTime();
        benchmark::DoNotOptimize(angle);
    }
    float angle = 0;
};

class Ticker : public Component {
    HAUL_COMPONENT(Ticker)
  public:
    int resumes = 0;
};

Routine EveryFrame(Ticker& t) {
    for (;;) {
        ++t.resumes;
        co_await NextFrame{};
    }
}

std::unique_ptr<Engine> MakeEngine() {
    return std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = 0.02f},
                                    std::make_unique<HeadlessPlatform>(1080, 1920));
}

// Runs the frames of the benchmark and reports heap allocations per frame,
// after a few frames to let first-frame work (Start, first growth) pass.
void MeasureFrames(benchmark::State& state, Engine& engine) {
    for (int i = 0; i < 10; ++i) engine.RunFrame();
    const long long before = static_cast<long long>(bench::HeapAllocations());
    for (auto _ : state) engine.RunFrame();
    const long long allocations = static_cast<long long>(bench::HeapAllocations()) - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
}

void BM_FrameTick(benchmark::State& state) {
    auto engine = MakeEngine();
    for (int i = 0; i < state.range(0); ++i)
        engine->scene().CreateObject("Crate" + std::to_string(i))->AddComponent<Spinner>();
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_FrameTick)->Arg(1000);

// Objects with nothing but their Transform: no hook to call, so the goal is a
// frame that costs about what an empty scene costs.
void BM_FrameTickTransformsOnly(benchmark::State& state) {
    auto engine = MakeEngine();
    for (int i = 0; i < state.range(0); ++i)
        engine->scene().CreateObject("Rock" + std::to_string(i));
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_FrameTickTransformsOnly)->Arg(0)->Arg(1000);

// The same scene with one frame routine per object, each resumed every frame.
void BM_FrameTickWithRoutines(benchmark::State& state) {
    auto engine = MakeEngine();
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* obj = engine->scene().CreateObject("Crate" + std::to_string(i));
        obj->AddComponent<Spinner>();
        auto* ticker = obj->AddComponent<Ticker>();
        ticker->StartRoutine(EveryFrame(*ticker));
    }
    MeasureFrames(state, *engine);
}
BENCHMARK(BM_FrameTickWithRoutines)->Arg(1000);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
