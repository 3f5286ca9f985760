// The cost of one frame of the core loop, and what it asks of the heap once
// the scene has settled (the goal is nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// Every plain, array and nothrow new of the program ends up here. GCC sees
// the malloc/free pair behind a replaced new/delete as a mismatch; it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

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
    const long long before = g_allocations.load();
    for (auto _ : state) engine.RunFrame();
    const long long allocations = g_allocations.load() - before;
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
