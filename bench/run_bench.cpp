// Whole runs of the program as its App: the start-up to the first frame
// (headless, and offscreen with its GL context), and a run played by the
// bot from loading to the shop, per run and per frame, with the process's
// peak resident memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/ProcessMemory.h"
#include "game/App.h"
#include "game/CommandLine.h"

namespace {

using namespace haul;

std::string ScratchPrefs() {
    static std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "haul-run-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir + "/prefs.json";
}

CommandLine Options(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--assets", HAUL_BENCH_ASSETS,
                                     "--dt",       "0.02",     "--seed",
                                     "1",          "--prefs",  ScratchPrefs()};
    args.insert(args.end(), extra.begin(), extra.end());
    CommandLineError error;
    std::optional<CommandLine> cl = ParseCommandLine(args, error);
    if (!cl) std::abort();
    return *cl;
}

// From nothing to the first frame run: components, assets, engine, modules,
// scene 0, one frame; then the teardown, outside the timing.
void StartupToFirstFrame(benchmark::State& state) {
    const bool offscreen = state.range(0) != 0;
    Log::SetStderr(false);
    if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string shots = ScratchPrefs() + ".shots";
    // Offscreen drawing without writing a picture: the only shot asked for never comes.
    CommandLine cl =
        offscreen
            ? Options({"--size", "540", "960", "--screenshot", shots, "--screenshot-at", "1000000"})
            : Options({});
    for (auto _ : state) {
        auto app = std::make_unique<App>(cl);
        if (app->Init() || !app->Frame()) state.SkipWithError("the run did not start");
        state.PauseTiming();
        app->Shutdown();
        app.reset();
        state.ResumeTiming();
    }
    Log::SetStderr(true);
}
BENCHMARK(StartupToFirstFrame)
    ->ArgName("offscreen")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// One whole run played by the bot, headless: loading to 500, the drive, the
// shop, the next game's scene 0.
void AutoplayedRun(benchmark::State& state) {
    Log::SetStderr(false);
    CommandLine cl = Options({"--autoplay"});
    long long frames = 0;
    for (auto _ : state) {
        std::filesystem::remove(ScratchPrefs());  // each run starts with no money
        auto app = std::make_unique<App>(cl);
        if (app->Init()) state.SkipWithError("the run did not start");
        while (app->Frame()) {
        }
        frames += app->engine()->frameCount();
        state.PauseTiming();
        app->Shutdown();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["frames_per_run"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["frame_time"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentMemoryBytes()) / (1 << 20);
    Log::SetStderr(true);
}
BENCHMARK(AutoplayedRun)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
