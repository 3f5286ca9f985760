#pragma once
// Shared set-up for the loading tests: the real loading scene on a headless
// engine with real physics and the UI module, at a fixed 0.02 s step and a
// seeded generator, plus helpers that script touches in screen pixels.
#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animator.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "levels/LevelProgress.h"
#include "loading/FillBarController.h"
#include "loading/ItemsUI.h"
#include "loading/MoveWithMouse.h"
#include "loading/TransportManager.h"

namespace haul::loadingtest {

constexpr int kScreenWidth = 1080;
constexpr int kScreenHeight = 1920;
constexpr int kLoadTarget = 500;
// The top of the truck's bed floor in the loading scene.
constexpr float kBedFloorTop = 1.08f;
// Over the middle of the truck's bed, at the height of the drag.
const Vec3 kOverBed{0, 3.2f, -0.75f};

// A file of tests/loading/fixtures, as an absolute path (the asset database
// takes absolute paths as they are).
inline std::string FixturePath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string();
}

// The level file of the road the scene-0 tests drive (`--level 4` for the program).
inline constexpr const char* kClassicLevel = "levels/04.json";
inline constexpr int kClassicLevelNumber = 4;

class LoadingScene {
  public:
    // On a screen of `width` x `height` pixels (a portrait phone's by default).
    explicit LoadingScene(uint32_t seed = 7, int width = kScreenWidth, int height = kScreenHeight)
        : assets_(RegisteredAssets()) {
        Log::SetStderr(false);
        auto p = std::make_unique<HeadlessPlatform>(width, height);
        platform = p.get();
        engine = std::make_unique<Engine>(
            EngineOptions{.fixedDeltaTime = 0.02f, .seed = seed, .seeded = true}, std::move(p));
        PhysicsModule::Install(*engine);
        engine->AddModule(std::make_unique<UiModule>());
        Engine* e = engine.get();
        platform->SetTapResolver([e](const std::string& t) { return FindUiCenter(*e, t); });
        assets_.Attach(*engine);
        // The road these tests were written for: barriers, cones, a rock and
        // the broken-off end after the first straight.
        assets_.FillSlot("level", kClassicLevel);
        Reload(seed);
    }

    // Loads the loading scene anew with the generator seeded as the program
    // seeds it for the first try of the level these tests drive, and runs its
    // first frame (prices drawn, buttons made).
    void Reload(uint32_t seed) {
        engine->random().Seed(LevelProgress::TrySeed(seed, kClassicLevelNumber, 1));
        engine->LoadSceneNow(0);
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    int frame() const { return engine->frameCount(); }

    TransportManager& manager() const { return *TransportManager::handle; }
    FillBarController& meter() const { return *FillBarController::handle; }
    MoveWithMouse& mover() const { return *manager().gameObject().GetComponent<MoveWithMouse>(); }
    ItemsUI& button(int id) const { return *manager().allItemsUis.at(static_cast<size_t>(id)); }
    Transform* held() const { return mover().Damga.Get(); }
    const std::string& canvasState() const { return manager().CanvasAnim->currentState(); }
    AssetDatabase& assets() { return assets_; }
    // The canvas state a trigger leads to: how a test sees which trigger fired.
    std::string StateOfTrigger(const std::string& trigger) const {
        for (const AnimatorTransition& t : manager().CanvasAnim->transitions)
            if (t.trigger == trigger) return t.to;
        throw std::runtime_error("the canvas has no trigger " + trigger);
    }

    // The screen pixel of a world point through the main camera.
    static Vec2 ScreenOf(const Vec3& world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // The point of the drag surface straight above (x, z).
    static Vec3 DragSurfaceAbove(float x, float z) {
        RaycastHit hit;
        if (!Physics::Raycast({x, 50, z}, {0, -1, 0}, hit, Physics::kInfinity,
                              LayerMask::GetMask("MouseControl")))
            throw std::runtime_error("no drag surface above the point");
        return hit.point;
    }
    // Five points over the bed, apart enough that dropped items do not
    // stack: five items of at least 100 each always reach the target of 500.
    static const std::array<Vec3, 5>& BedSpots() {
        static const std::array<Vec3, 5> spots = {{{-0.45f, 3.2f, -1.75f},
                                                   {0.45f, 3.2f, -1.75f},
                                                   {-0.45f, 3.2f, -0.5f},
                                                   {0.45f, 3.2f, -0.5f},
                                                   {0, 3.2f, 0.35f}}};
        return spots;
    }
    // Where a finger goes to touch the drag surface above a world point.
    static Vec2 FingerAbove(const Vec3& world) {
        return ScreenOf(DragSurfaceAbove(world.x, world.z));
    }

    // A scripted tap (press, release a frame later) on a UI object.
    void Tap(const std::string& target) {
        platform->QueueTap(frame(), target);
        Frames(2);
    }
    // Taps the button of kind `id`, found among the visible ones.
    void TapButton(int id) {
        int visibleBefore = 0;
        for (int i = 0; i < id; ++i) visibleBefore += button(i).gameObject().activeSelf() ? 1 : 0;
        Tap("ItemButton#" + std::to_string(visibleBefore));
    }
    // The first kind whose button has this stock, or -1.
    int KindWithStock(int stock) const {
        for (size_t i = 0; i < manager().allItemsUis.size(); ++i)
            if (manager().allItemsUis[i]->Amount() == stock) return static_cast<int>(i);
        return -1;
    }
    // Presses over the held item and moves the finger so that the item goes
    // over `to`; then lets go unless told not to.
    void DragHeldOver(const Vec3& to, bool release = true) {
        Vec3 from = held()->position();
        platform->QueueDown(frame(), FingerAbove(from));
        platform->QueueMove(frame() + 1, FingerAbove(to));
        Frames(2);
        if (release) Release();
    }
    void Release() {
        platform->QueueUp(frame());
        Frames(1);
    }
    // Spawns an item of kind `id` by its button, drops it over the bed at
    // `over`, and waits for the canvas to slide back.
    GameObject* PlaceOnBed(int id, const Vec3& over = kOverBed) {
        TapButton(id);
        GameObject* item = &held()->gameObject();
        DragHeldOver(over);
        Frames(20);
        return item;
    }

  private:
    static std::string RegisteredAssets() {
        RegisterAllComponents();
        return HAUL_TEST_ASSETS;
    }
    // Made before the engine, so the physics module takes its layer collisions.
    AssetDatabase assets_;

  public:
    // Every line logged since the scene was made (hook failures are errors).
    Log::Capture log;
    std::unique_ptr<Engine> engine;
    HeadlessPlatform* platform = nullptr;
};

}  // namespace haul::loadingtest
