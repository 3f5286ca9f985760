// The outside services' outbox: what a call costs the frame that makes it
// (formatting and queueing; the writer thread appends and flushes), against
// writing the same line on the frame itself; and the idle frame's share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/services/Services.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
    fs::path dir = fs::temp_directory_path() / "haul_services_bench";
    fs::create_directories(dir);
    return dir;
}

struct Running {
    Running() {
        fs::remove(BenchDir() / "events.jsonl");
        engine =
            std::make_unique<haul::Engine>(haul::EngineOptions{.fixedDeltaTime = 0.02f},
                                           std::make_unique<haul::HeadlessPlatform>(1080, 1920));
        services = &haul::ServicesModule::Install(
            *engine, {.outboxPath = (BenchDir() / "events.jsonl").string(),
                      .analyticsConfigPath = (BenchDir() / "none.json").string(),
                      .runId = "bench"});
    }
    std::unique_ptr<haul::Engine> engine;
    haul::ServicesModule* services = nullptr;
};

const haul::ServiceParams kParams{{"LevelNumber", int32_t{7}}};

// One level event as the game logs it: the caller's share only.
void BM_LogAppEventOnTheFrame(benchmark::State& state) {
    Running run;
    haul::AppEventsService& events = run.services->appEvents();
    for (auto _ : state) events.LogAppEvent("Level Completed", kParams);
    run.services->outbox().Flush();  // after the timed loop
}
BENCHMARK(BM_LogAppEventOnTheFrame);

// The same line formatted, appended and flushed by the caller, as a frame
// would pay for it without the writer thread; with `sync`, also made durable.
void BM_WriteLineOnTheFrame(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    fs::path path = BenchDir() / "direct.jsonl";
    fs::remove(path);
    std::FILE* file = std::fopen(path.c_str(), "a");
    haul::ServiceRecord record{"app-events", "event", "Level Completed", kParams};
    for (auto _ : state) {
        std::string line = haul::FormatServiceRecord(record, "bench", 0, 0);
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fflush(file);
        if (sync) fsync(fileno(file));
    }
    std::fclose(file);
}
BENCHMARK(BM_WriteLineOnTheFrame)->Arg(0)->Arg(1)->ArgNames({"fsync"});

// A frame with the services installed and nothing to send.
void BM_IdleFrameWithServices(benchmark::State& state) {
    Running run;
    for (int i = 0; i < 10; ++i) run.engine->RunFrame();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) run.engine->RunFrame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before) / state.iterations());
}
BENCHMARK(BM_IdleFrameWithServices);

}  // namespace

BENCHMARK_MAIN();
