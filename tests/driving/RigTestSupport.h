#pragma once
// A small drive rig (tests/driving/fixtures/assets): a box truck on a long
// flat ground, the end point 60 ahead, a bare loading manager and meter, the
// drive manager and the driving UI's lever and swipe. Real physics and UI on
// a headless engine at a fixed 0.02 s step; saved progress in a temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "driving/DriveManager.h"
#include "driving/GearContoller.h"
#include "driving/MoveSwipe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "loading/FillBarController.h"
#include "loading/TransportManager.h"

namespace haul::drivetest {

constexpr float kDt = 0.02f;
constexpr int kWidth = 1080, kHeight = 1920;

// A headless screen whose width a test can change after start-up.
class ResizableScreen : public HeadlessPlatform {
  public:
    ResizableScreen() : HeadlessPlatform(kWidth, kHeight) {}
    int ScreenWidth() const override { return width; }
    int width = kWidth;
};

class Rig {
  public:
    // `assetsDir`: another copy of the rig's assets (a test's edited one).
    // `dt`: the fixed frame time.
    explicit Rig(const std::string& assetsDir = "", float dt = kDt) : assets_(Assets(assetsDir)) {
        Log::SetStderr(false);
        prefsPath_ = (std::filesystem::temp_directory_path() /
                      ("haul-drive-" + std::to_string(::getpid()) + ".json"))
                         .string();
        std::filesystem::remove(prefsPath_);
        Prefs::Open(prefsPath_);
        auto p = std::make_unique<ResizableScreen>();
        platform = p.get();
        engine = std::make_unique<Engine>(
            EngineOptions{.fixedDeltaTime = dt, .seed = 1, .seeded = true}, std::move(p));
        PhysicsModule::Install(*engine);
        engine->AddModule(std::make_unique<UiModule>());
        assets_.Attach(*engine);
        engine->LoadSceneNow(0);
        Frames(1);
    }
    ~Rig() {
        if (::testing::Test::HasFailure())
            for (const LogLine& l : log.lines())
                if (l.level == LogLevel::Error)
                    std::fprintf(stderr, "logged: %s\n", l.text.c_str());
        engine.reset();
        std::filesystem::remove(prefsPath_);
        std::filesystem::remove(prefsPath_ + ".bak");
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    int frame() const { return engine->frameCount(); }
    GameObject* Find(const std::string& name) const { return engine->scene().Find(name); }

    DriveManager& drive() const { return *DriveManager::handle; }
    TransportManager& manager() const { return *TransportManager::handle; }
    FillBarController& meter() const { return *FillBarController::handle; }
    GameObject& canvas() const { return *Find("DriveCanvas"); }
    GearContoller& lever() const { return *canvas().GetComponent<GearContoller>(); }
    MoveSwipe& swipe() const { return *canvas().GetComponent<MoveSwipe>(); }
    Transform& truck() const { return drive().rb->transform(); }
    Rigidbody& body() const { return *drive().rb; }
    float yaw() const { return truck().localEulerAngles().y; }
    const std::string& prefsPath() const { return prefsPath_; }

    // The drive on its own: the lever and swipe stay off, so the test sets
    // the speed factor and the steering value itself.
    void DriveWithoutControls(bool kinematic) {
        drive()._driveEvents = DriveEvents::Driving;
        body().SetKinematic(kinematic);
    }
    void Steer(float factor, float steering) {
        drive().IncreaseOrDecreaseGearSpeed(true, steering);
        drive().forceMultiply = factor;
    }

    // A dynamic cargo item of mass 1 on the truck, in the cargo list.
    GameObject* AddCargo(const std::string& name, Vec3 at) {
        GameObject* o = engine->scene().CreateObject(name);
        o->transform().SetPosition(at);
        o->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        o->AddComponent<BoxCollider>();
        o->AddComponent<Rigidbody>()->SetMass(1);
        manager().allSpawnedObjectList.emplace_back(&o->transform());
        return o;
    }
    // A static block with a tag, standing on the ground.
    GameObject* Block(const std::string& name, const std::string& tag, Vec3 at) {
        GameObject* o = engine->scene().CreateObject(name);
        o->SetTag(tag);
        o->transform().SetPosition(at);
        o->transform().SetLocalScale({4, 2, 1});
        o->AddComponent<BoxCollider>();
        return o;
    }

    Log::Capture log;
    std::unique_ptr<Engine> engine;
    ResizableScreen* platform = nullptr;

  private:
    static std::string Assets(const std::string& dir) {
        RegisterAllComponents();
        return dir.empty() ? std::string(HAUL_TEST_FIXTURES) + "/assets" : dir;
    }
    AssetDatabase assets_;
    std::string prefsPath_;
};

}  // namespace haul::drivetest
