// Cost of one 0.02 s physics step in a level-sized world, through PhysicsWorld
// and through bare Bullet built the same way, with heap allocations per step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/support/RawBulletWorld.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

constexpr float kDt = 0.02f;
constexpr int kSettleSteps = 150;
constexpr size_t kTruck = 1;

// Ground, a 1000 kg truck (chassis, cabin, bed) with nine boxes on its bed,
// and four static obstacles off to the sides of its path.
std::vector<BodyDesc> Level() {
    std::vector<BodyDesc> level;
    BodyDesc ground;
    ground.shapes.push_back(ShapeDesc::Plane({0, 1, 0}, 0));
    ground.friction = 0.05f;  // the truck has no wheels: it slides as if it rolled
    level.push_back(ground);

    BodyDesc truck;
    truck.shapes.push_back(ShapeDesc::Box({1.0f, 0.3f, 2.2f}));
    truck.shapes.push_back(ShapeDesc::Box({0.95f, 0.55f, 0.7f}).At({0, 0.85f, 1.5f}));
    truck.shapes.push_back(ShapeDesc::Box({1.0f, 0.08f, 1.45f}).At({0, 0.38f, -0.75f}));
    truck.position = {0, 0.3f, 0};
    truck.mass = 1000;
    level.push_back(truck);

    const float bedTop = 0.3f + 0.38f + 0.08f;
    for (float x : {-0.6f, 0.0f, 0.6f}) {
        for (float z : {-1.7f, -1.0f, -0.3f}) {
            BodyDesc box;
            box.shapes.push_back(ShapeDesc::Box({0.2f, 0.2f, 0.2f}));
            box.position = {x, bedTop + 0.2f, z};
            box.mass = 10;
            level.push_back(box);
        }
    }

    for (float x : {-4.0f, 4.0f}) {
        for (float z : {-6.0f, 6.0f}) {
            BodyDesc obstacle;
            obstacle.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}));
            obstacle.position = {x, 0.5f, z};
            level.push_back(obstacle);
        }
    }
    return level;
}

// Drives the truck back and forth along z at about 3 m/s, turning every 4 s,
// so the whole stack stays awake.
Vec3 DriveForce(int step, float speed) {
    float target = (step / 200) % 2 == 0 ? 3.0f : -3.0f;
    return {0, 0, std::clamp(2000.0f * (target - speed), -2000.0f, 2000.0f)};
}

struct Allocations {
    uint64_t news = bench::HeapAllocations();
    uint64_t bullet = BulletAllocationCount();
};

// Building a world allocates inside Bullet; none seen means the hook is missing
// and a zero per step would prove nothing.
bool BulletHookLive(benchmark::State& state) {
    if (BulletAllocationCount() > 0) return true;
    state.SkipWithError("Bullet allocations are not being counted");
    return false;
}

void ReportAllocations(benchmark::State& state, const Allocations& before) {
    using benchmark::Counter;
    state.counters["newPerStep"] = Counter(
        static_cast<double>(bench::HeapAllocations() - before.news), Counter::kAvgIterations);
    state.counters["bulletAllocPerStep"] = Counter(
        static_cast<double>(BulletAllocationCount() - before.bullet), Counter::kAvgIterations);
}

void BM_PhysicsWorldStep(benchmark::State& state) {
    bool driving = state.range(0) != 0;
    PhysicsWorld world;
    std::vector<BodyId> ids;
    for (const BodyDesc& d : Level()) ids.push_back(world.CreateBody(d));
    int step = 0;
    for (; step < kSettleSteps; ++step) world.Step(kDt);
    if (!BulletHookLive(state)) return;

    Allocations before;
    for (auto _ : state) {
        if (driving)
            world.AddForce(ids[kTruck], DriveForce(step, world.LinearVelocity(ids[kTruck]).z));
        world.Step(kDt);
        benchmark::DoNotOptimize(world.ContactsBegan().data());
        ++step;
    }
    ReportAllocations(state, before);
    state.counters["truckZ"] = world.Position(ids[kTruck]).z;
}

// `contacts`: 0 at Bullet's defaults, 1 with the game's contact settings.
void BM_RawBulletStep(benchmark::State& state) {
    bool driving = state.range(0) != 0;
    RawBulletWorld world(Level(),
                         state.range(1) != 0 ? RawContacts::Game : RawContacts::BulletDefaults);
    int step = 0;
    for (; step < kSettleSteps; ++step) world.Step(kDt);
    if (!BulletHookLive(state)) return;

    Allocations before;
    for (auto _ : state) {
        if (driving) world.AddForce(kTruck, DriveForce(step, world.LinearVelocity(kTruck).z));
        world.Step(kDt);
        ++step;
    }
    ReportAllocations(state, before);
    state.counters["truckZ"] = world.Position(kTruck).z;
}

// The same level as scene objects, driven the way the game drives: a script
// sets the truck's position each step and the cargo, parented to it, rides
// along. Measures the whole fixed step: sync, step, write-back, contacts.
void BM_PhysicsModuleStep(benchmark::State& state) {
    Engine engine(EngineOptions{.fixedDeltaTime = kDt},
                  std::make_unique<HeadlessPlatform>(540, 960));
    PhysicsModule& physics = PhysicsModule::Install(engine);
    Scene& scene = engine.scene();
    auto place = [&](const char* name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = scene.CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    };
    auto box = [](GameObject* o, Vec3 size) { o->AddComponent<BoxCollider>()->SetSize(size); };

    place("Ground", {0, 0, 0})->AddComponent<PlaneCollider>();
    GameObject* truck = place("Truck", {0, 0.3f, 0});
    truck->AddComponent<Rigidbody>()->SetMass(1000);
    box(truck, {2.0f, 0.6f, 4.4f});
    box(place("Cabin", {0, 1.15f, 1.5f}, &truck->transform()), {1.9f, 1.1f, 1.4f});
    box(place("Bed", {0, 0.68f, -0.75f}, &truck->transform()), {2.0f, 0.16f, 2.9f});
    for (float x : {-0.6f, 0.0f, 0.6f}) {
        for (float z : {-1.7f, -1.0f, -0.3f}) {
            GameObject* crate = place("Crate", {x, 0.96f, z}, &truck->transform());
            crate->AddComponent<Rigidbody>()->SetMass(10);
            box(crate, Vec3{0.4f});
        }
    }
    for (float x : {-4.0f, 4.0f})
        for (float z : {-6.0f, 6.0f}) box(place("Obstacle", {x, 0.5f, z}), Vec3{1});

    int step = 0;
    for (; step < kSettleSteps; ++step) physics.FixedStep(engine, kDt);
    if (!BulletHookLive(state)) return;
    Allocations before;
    for (auto _ : state) {
        float speed = (step / 200) % 2 == 0 ? 3.0f : -3.0f;
        Transform& t = truck->transform();
        t.SetPosition(t.position() + Vec3{0, 0, speed * kDt});
        physics.FixedStep(engine, kDt);
        ++step;
    }
    ReportAllocations(state, before);
    state.counters["truckZ"] = truck->transform().position().z;
}

// 0: everything settled (and asleep); 1: the truck drives with its load.
BENCHMARK(BM_PhysicsWorldStep)->ArgName("driving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStep)
    ->ArgNames({"driving", "contacts"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsModuleStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
