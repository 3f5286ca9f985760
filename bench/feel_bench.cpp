// The drive drawn offscreen at 540 x 960 with the effects playing against the
// same drive without them, in one engine and one run. Blocks of two seconds
// with the heaviest effects the drive can make (a knock-back at the start of
// the block: the shake, dust at the four wheels and two lost items' values;
// then a hard turn throughout: dust at the rear wheels every 0.14 s, so the
// dust pool is always full) alternate with blocks where the effects are
// cleared and still, so the machine's drift hits both alike. The figures are
// the ratios of the medians, of the wall time (`effects_ratio`) and of the
// CPU time of the whole process, the rasteriser's threads included
// (`effects_cpu_ratio`); the goal is at most 1.05. Heap allocations per frame
// while the effects play: the goal is nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/support/GameScenes.h"
#include "driving/DriveManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletHeap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Renderer.h"
#include "feel/CameraShake.h"
#include "feel/DustPuffs.h"
#include "feel/FloatingValues.h"
#include "game/Game.h"

namespace {

using namespace haul;

constexpr int kBlock = 100;         // frames per block: the knock-back's two seconds
constexpr int kTurnDustEvery = 7;   // frames between two puffs of a hard turn
constexpr int kFramesPerLap = 250;  // the truck goes back to its start this often

// Milliseconds of CPU used by the whole process, the rasteriser's threads
// included: on a software rasteriser the frame's work runs there, and a busy
// machine stretches the wall time of a frame far more than its work.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Tier (0 low, 1 high); which effects play: 1 dust, 2 floating values, 4 shake.
void BM_DriveWithEffects(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterAllComponents();
    DrawnGame game(HAUL_BENCH_ASSETS,
                   {.quality = state.range(0) ? RenderQuality::High : RenderQuality::Low});
    if (!game.failure().empty()) {
        state.SkipWithError(game.failure().c_str());
        return;
    }
    Engine& engine = game.engine();
    RenderModule& render = game.render();
    StartTheDrive(engine);
    DriveManager& drive = *DriveManager::handle;
    Transform& truck = drive.rb->transform();
    auto lapBack = [&] { truck.SetPosition({0, truck.position().y, 0}); };
    lapBack();

    FloatingValues& values = *FloatingValues::handle;
    DustPuffs& dust = *DustPuffs::handle;
    CameraShake& shake = *Camera::main()->GetComponent<CameraShake>();
    std::vector<Transform*> wheels;
    for (const char* name : {"Truck/Wheel0", "Truck/Wheel1", "Truck/Wheel2", "Truck/Wheel3"})
        wheels.push_back(&engine.scene().Find(name)->transform());
    const int64_t which = state.range(1);
    auto knockBack = [&] {
        if (which & 4) shake.Kick(0.85f);
        if (which & 1)
            for (Transform* w : wheels) dust.Puff(w->position(), 1);
        if (which & 2)
            for (float side : {-1.5f, 1.5f})
                values.Show(-340, truck.position() + Vec3(side, 0.5f, 0));
    };
    auto hardTurn = [&] {
        if (which & 1)
            for (size_t i = 2; i < wheels.size(); ++i) dust.Puff(wheels[i]->position(), 0.7f);
    };
    auto still = [&] {
        shake.Kick(0);
        shake.SetEnabled(false);
        for (const auto& system : dust.systems()) system->Stop();
        for (const FloatingValues::Label& l : values.labels()) {
            l.text->text.clear();
            l.rect->alpha = 0;
        }
    };
    // Warm both ways, so that the first block of either pays for nothing.
    for (int i = 0; i < 60; ++i) {
        if (i == 0) knockBack();
        if (i % kTurnDustEvery == 0) hardTurn();
        engine.RunFrame();
    }
    still();
    for (int i = 0; i < 60; ++i) engine.RunFrame();

    std::vector<double> with, without, cpuWith, cpuWithout;
    for (auto* v : {&with, &without, &cpuWith, &cpuWithout}) v->reserve(1 << 16);
    uint64_t allocations = 0, mallocs = 0;
    int frame = 0;
    bool effects = false;
    for (auto _ : state) {
        if (frame % kBlock == 0) {
            effects = !effects;
            if (effects) {
                shake.SetEnabled(true);
                knockBack();
            } else {
                still();
            }
        }
        if (effects && frame % kTurnDustEvery == 0) hardTurn();
        // The engine's own (operator new, and Bullet's heap when it asks the
        // system), and everything at malloc, the GL driver's own included.
        const uint64_t before = bench::NewAllocations() + BulletHeap().fromSystem;
        const uint64_t beforeAll = bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMs();
        engine.RunFrame();
        render.renderer()->Finish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (effects) {
            allocations += bench::NewAllocations() + BulletHeap().fromSystem - before;
            mallocs += bench::HeapAllocations() - beforeAll;
        }
        (effects ? with : without).push_back(ms);
        (effects ? cpuWith : cpuWithout).push_back(ProcessCpuMs() - cpuStart);
        if (++frame % kFramesPerLap == 0) lapBack();
    }
    const double medianWith = Median(with), medianWithout = Median(without);
    state.counters["with_ms"] = medianWith;
    state.counters["without_ms"] = medianWithout;
    state.counters["effects_ratio"] = medianWithout > 0 ? medianWith / medianWithout : 0;
    const double cpu = Median(cpuWith), cpuOff = Median(cpuWithout);
    state.counters["cpu_with_ms"] = cpu;
    state.counters["cpu_without_ms"] = cpuOff;
    state.counters["effects_cpu_ratio"] = cpuOff > 0 ? cpu / cpuOff : 0;
    state.counters["allocs_per_effect_frame"] =
        with.empty() ? 0 : static_cast<double>(allocations) / static_cast<double>(with.size());
    state.counters["malloc_per_effect_frame"] =
        with.empty() ? 0 : static_cast<double>(mallocs) / static_cast<double>(with.size());
    state.counters["puffs"] = dust.puffs();
    state.counters["driving"] = drive._driveEvents == DriveEvents::Driving ? 1 : 0;
    Log::SetStderr(true);
}
BENCHMARK(BM_DriveWithEffects)
    ->ArgNames({"high", "effects"})
    ->ArgsProduct({{0, 1}, {7, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
