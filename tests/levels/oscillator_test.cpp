// The moving hazard: its pose follows the swing frame by frame, the body
// physics sees moves with it, its clock holds while the app is paused, and a
// truck-wide box passes the sliding gate when the gate stands aside but not
// when it stands in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/Game.h"
#include "levels/Oscillator.h"

namespace haul {
namespace {

constexpr float kDt = 0.02f;
constexpr float kTruckWidth = 2.1f;

class ContactLog : public Component {
    HAUL_COMPONENT(ContactLog)
  public:
    void OnCollisionEnter(const Collision& c) override { tags.push_back(c.tag()); }
    std::vector<std::string> tags;
};

class GateScene : public ::testing::Test {
  protected:
    GateScene() : assets((RegisterAllComponents(), std::string(HAUL_TEST_ASSETS))) { Reset(); }

    // A fresh engine with an empty scene.
    void Reset() {
        Log::SetStderr(false);
        gate = nullptr;
        engine.reset();
        auto p = std::make_unique<HeadlessPlatform>(320, 480);
        platform = p.get();
        engine = std::make_unique<Engine>(EngineOptions{.fixedDeltaTime = kDt}, std::move(p));
        PhysicsModule::Install(*engine);
        assets.Attach(*engine);
    }

    // The real sliding gate, placed on the road with its swing starting at `phase`.
    GameObject* PlaceGate(float phase) {
        GameObject* root =
            Instantiate(assets.LoadTemplate("templates/road/sliding_gate.json"), Vec3(0, 0, 10));
        for (Transform* child : root->transform().children())
            if (child->gameObject().name() == "Gate")
                gate = child->gameObject().GetComponent<Oscillator>();
        if (!gate) throw std::runtime_error("the sliding gate has no moving Gate");
        gate->phase = phase;
        return root;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }

    // Where the gate should stand across the road after `seconds`: it slides
    // about the middle of its slide, 4.2 units left of the road's middle.
    float Expected(double seconds) const {
        return kSlideMiddle +
               gate->move.x * std::sin(6.2831853 * (seconds / gate->period + gate->phase));
    }
    static constexpr float kSlideMiddle = -4.2f;

    AssetDatabase assets;
    std::unique_ptr<Engine> engine;
    HeadlessPlatform* platform = nullptr;
    Oscillator* gate = nullptr;
};

TEST_F(GateScene, PoseAndBodyFollowTheSwingFrameByFrame) {
    PlaceGate(0.1f);
    Rigidbody* body = gate->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->isKinematic());
    ASSERT_TRUE(gate->gameObject().CompareTag("Obstacle"));
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 1; frame <= 300; ++frame) {
        Frames(1);
        double t = frame * kDt;
        float x = gate->transform().position().x;
        ASSERT_NEAR(x, Expected(t), 1e-3f) << "frame " << frame;
        ASSERT_NEAR(gate->transform().position().z, 10.0f, 1e-4f);
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        if (frame % 25 == 0) {
            // Physics finds the gate's collider where the transform says.
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({x, 0.5f, 5}, {0, 0, 1}, hit, 20)) << "frame " << frame;
            EXPECT_EQ(hit.collider->gameObject().name(), "Gate");
            EXPECT_NEAR(hit.point.z, 10 - 0.25f, 0.05f);
        }
    }
    // Six seconds cover more than one whole swing of five.
    EXPECT_NEAR(lowest, kSlideMiddle - gate->move.x, 0.05f);
    EXPECT_NEAR(highest, kSlideMiddle + gate->move.x, 0.05f);
}

TEST_F(GateScene, ItsClockHoldsWhileTheAppIsPaused) {
    PlaceGate(0);
    Frames(40);
    double before = gate->elapsed();
    Vec3 held = gate->transform().position();
    platform->QueuePause(engine->frameCount(), true);
    Frames(50);
    EXPECT_DOUBLE_EQ(gate->elapsed(), before);
    EXPECT_EQ(gate->transform().position(), held);
    platform->QueuePause(engine->frameCount(), false);
    Frames(10);
    EXPECT_NEAR(gate->elapsed(), before + 10 * kDt, 1e-6);
    EXPECT_NEAR(gate->transform().position().x, Expected(gate->elapsed()), 1e-3f);
}

TEST_F(GateScene, FarFromTheViewItRestsAndComesBackWhereItsClockSays) {
    PlaceGate(0.3f);
    Frames(5);
    // No camera here: the view is at the origin, the gate ten units off.
    gate->restBeyond = 5;
    const Vec3 rested = gate->transform().position();
    Frames(40);
    EXPECT_EQ(gate->transform().position(), rested) << "out of range, it holds still";
    EXPECT_NEAR(gate->elapsed(), 45 * kDt, 1e-6) << "while its clock runs on";
    gate->restBeyond = 50;
    Frames(1);
    EXPECT_NEAR(gate->transform().position().x, Expected(gate->elapsed()), 1e-3f);
}

TEST_F(GateScene, ATruckWideBoxPassesWhenTheGateStandsAside) {
    // A dynamic box as wide as the truck, moved along the road through the
    // gate's line the way the drive moves the truck. The gate comes in from
    // the left: closed (phase 0.25) it leaves the right of the road open,
    // open (0.75) it leaves all of it.
    struct Case {
        float phase;  // of the swing when the box reaches the gate
        float x;      // the box's middle across the road
        bool hits;
    };
    for (Case c : {Case{0.75f, -2.5f, false}, Case{0.25f, -2.5f, true}, Case{0.0f, -2.5f, true},
                   Case{0.25f, 2.5f, false}}) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " x " << c.x);
        Reset();
        GameObject* road = engine->scene().CreateObject("Road");
        road->transform().SetPosition({0, -0.5f, 10});
        road->transform().SetLocalScale({8, 1, 30});
        road->AddComponent<BoxCollider>();
        // The box is across the gate's line from 0.19 s to 0.96 s: start the
        // swing so that `phase` falls in the middle of that.
        PlaceGate(std::fmod(c.phase - 0.575f / 5.0f + 1.0f, 1.0f));
        GameObject* truck = engine->scene().CreateObject("Truck");
        truck->transform().SetPosition({c.x, 0.8f, 6.0f});
        truck->transform().SetLocalScale({kTruckWidth, 1.4f, 4.9f});
        truck->AddComponent<BoxCollider>();
        truck->AddComponent<Rigidbody>()->SetMass(1000);
        auto* log = truck->AddComponent<ContactLog>();
        for (int i = 0; i < 100; ++i) {
            Vec3 p = truck->transform().position();
            truck->transform().SetPosition({p.x, p.y, p.z + 3.5f * kDt * 2});
            Frames(1);
        }
        bool hit = std::count(log->tags.begin(), log->tags.end(), "Obstacle") > 0;
        EXPECT_EQ(hit, c.hits);
        // Where it meets nothing it is through and well past the gate's line.
        if (!c.hits) {
            EXPECT_GT(truck->transform().position().z, 14.0f);
        }
    }
}

}  // namespace
}  // namespace haul
