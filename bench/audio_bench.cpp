// What the sound costs: one device callback's worth of mixing (1024
// samples, about 23 ms of sound) with the voices a busy moment has, and a
// frame of the audio module mixing in the frame loop with a hum and a
// stream of effects, and of scene 0 with its sounds, with their heap use
// (the goal is nothing).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/AllocationCounter.h"
#include "driving/DriveManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Sounds.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"

namespace haul {
namespace {

void BM_MixCallback(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    std::vector<AudioClip> clips;
    for (size_t i = 0; i < SoundNames().size(); ++i)
        clips.push_back(SynthesizeSound(static_cast<int>(i)));
    Mixer mixer;
    std::vector<int16_t> out(1024);
    const AudioClip& hum = clips[static_cast<size_t>(SoundIndex("engine"))];
    const AudioClip& shot = clips[static_cast<size_t>(SoundIndex("finish"))];
    mixer.Play(hum, 0.3f, 1.2f);
    int n = 0;
    for (auto _ : state) {
        // Keep `voices` sounding: a new long one-shot whenever one is due.
        if (mixer.activeVoices() < voices) mixer.Play(shot, 0.2f, 1.0f + 0.01f * (n++ % 10));
        mixer.Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = mixer.activeVoices();
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixCallback)->Arg(1)->Arg(8)->Arg(Mixer::kVoices);

void BM_FrameWithAudio(benchmark::State& state) {
    auto p = std::make_unique<HeadlessPlatform>(100, 100);
    Engine engine(EngineOptions{.fixedDeltaTime = 1.0f / 60}, std::move(p));
    AudioModule& audio = AudioModule::Install(engine, AudioOptions{});
    audio.Play(Sound("engine"), 0.3f);
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    const SoundName tick = Sound("tick");
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        uint64_t before = bench::HeapAllocations();
        if (frames % 4 == 0) audio.Play(tick, 0.5f);
        engine.RunFrame();
        allocations += bench::HeapAllocations() - before;
        ++frames;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
}
BENCHMARK(BM_FrameWithAudio);

// Scene 0 with its sound components, the drive's two loops humming (the
// truck held still) and the meter's text watched, mixed in the frame loop.
void BM_SceneFrameWithSound(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    AssetDatabase assets(HAUL_BENCH_ASSETS);
    auto platform = std::make_unique<HeadlessPlatform>(1080, 1920);
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f, .seed = 1, .seeded = true},
                  std::move(platform));
    PhysicsModule::Install(engine);
    engine.AddModule(std::make_unique<UiModule>());
    AudioModule& audio = AudioModule::Install(engine, AudioOptions{});
    assets.Attach(engine);
    engine.LoadSceneNow(0);
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    DriveManager::handle->_driveEvents = DriveEvents::Driving;
    DriveManager::handle->forceMultiply = 0;
    for (int i = 0; i < 100; ++i) engine.RunFrame();
    uint64_t before = bench::HeapAllocations();
    for (auto _ : state) engine.RunFrame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::HeapAllocations() - before), benchmark::Counter::kAvgIterations);
    state.counters["voices"] = audio.mixer().activeVoices();
    Log::SetStderr(true);
}
BENCHMARK(BM_SceneFrameWithSound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
