// Rigidbody, colliders, rays and contacts through a running headless engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace haul {
namespace {

// Allowed error, in metres, on a resting height, since the solver lets bodies settle slightly
// above or into what holds them.
constexpr float kRest = 0.02f;
const Vec3 kDown{0, -1, 0};

// Writes "other/tag" for every contact that begins.
class ContactRecorder : public Component {
    HAUL_COMPONENT(ContactRecorder)
  public:
    void OnCollisionEnter(const Collision& c) override {
        // The entry is stored before the throw below, so a recorder that fails still keeps what it
        // heard. Name and tag belong to the other object: the crate's recorder gets
        // "Ground/Respawn", the ground's gets "Crate/Cargo".
        seen.push_back(c.gameObject->name() + "/" + c.tag());
        if (throws) throw std::runtime_error("handler failed");
    }
    std::vector<std::string> seen;
    bool throws = false;
};

// A new engine with physics installed for each test, on a headless platform. The expected figures
// count one frame as one 0.02 s step: 25 frames at 5 m/s make 2.5 m, and 150 frames are 3 s.
class PhysicsSceneTest : public ::testing::Test {
  protected:
    // The engine member is already built when this body runs, and the module is in place before a
    // test creates its first component. PhysicsWithoutModule below shows what components do
    // without it.
    PhysicsSceneTest() { PhysicsModule::Install(engine); }

    // The position is written in world space after the parent is set, so a child's position here
    // is not relative to its parent. A cabin given y 2 under a truck at y 1 has its centre at 2,
    // not 3.
    GameObject* Empty(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = engine.scene().CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }

    // A plane through y 0 with no Rigidbody, so it is static scenery. The tag is there for the
    // contact test, which expects to read it back.
    GameObject* Ground(int layer = 0) {
        GameObject* g = Empty("Ground", {0, 0, 0});
        g->SetTag("Respawn");
        g->SetLayer(layer);
        g->AddComponent<PlaneCollider>();
        return g;
    }

    // A one-metre cube of 1 kg that falls, with its origin at its centre: resting on the ground it
    // stands at y 0.5.
    GameObject* Crate(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = Empty(name, position, parent);
        o->AddComponent<Rigidbody>();
        o->AddComponent<BoxCollider>();
        return o;
    }

    // A collider without a Rigidbody. On its own it is scenery; under a parent that has a
    // Rigidbody it becomes one more shape of that parent's body.
    GameObject* Block(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = Empty(name, position, parent);
        o->AddComponent<BoxCollider>();
        return o;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    // The y of the first thing a ray straight down from high above (x, z) meets.
    bool TopAt(float x, float z, RaycastHit& hit, uint32_t mask = Physics::kDefaultRaycastLayers) {
        // The ray starts at y 50, so a surface at height h is reported at distance 50 - h, and
        // whatever a test wants found has to lie below that.
        return Physics::Raycast({x, 50, z}, kDown, hit, Physics::kInfinity, mask);
    }

    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
};

// The crate's underside falls 2.5 m, which takes about 0.7 s, so 150 frames leave over two seconds
// to settle.
TEST_F(PhysicsSceneTest, DroppedCrateRestsOnTheGroundAndBothObjectsHearTheContactOnce) {
    GameObject* ground = Ground();
    GameObject* crate = Crate("Crate", {0, 3, 0});
    crate->SetTag("Cargo");
    auto* crateEars = crate->AddComponent<ContactRecorder>();
    auto* groundEars = ground->AddComponent<ContactRecorder>();

    Frames(150);

    EXPECT_NEAR(crate->transform().position().y, 0.5f, kRest);
    // Comparing the whole list also checks the count: a second report from a small bounce or from
    // lying on the ground would add an entry and fail.
    EXPECT_EQ(crateEars->seen, std::vector<std::string>{"Ground/Respawn"});
    EXPECT_EQ(groundEars->seen, std::vector<std::string>{"Crate/Cargo"});
}

// The crate starts at its resting height, so there is no fall to wait out and 200 frames are 4 s
// in which to fall asleep.
TEST_F(PhysicsSceneTest, RestingCrateFallsAsleepAndItsTransformStopsChanging) {
    Ground();
    GameObject* crate = Crate("Crate", {0, 0.5f, 0});
    Frames(200);
    ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());

    // The version rises when the transform is written, so an equal number ten frames later shows
    // that a sleeping body's pose is not written back, not even with the same values.
    uint32_t version = crate->transform().version();
    Frames(10);

    EXPECT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_EQ(crate->transform().version(), version);
}

TEST_F(PhysicsSceneTest, FailingContactHandlerIsLoggedAndTheOthersStillHearIt) {
    Ground();
    GameObject* crate = Crate("Crate", {0, 1, 0});
    // The failing recorder is added first, ahead of the one that must still be called. An
    // exception that ended the round of handlers would leave the second list empty.
    crate->AddComponent<ContactRecorder>()->throws = true;
    auto* second = crate->AddComponent<ContactRecorder>();
    Log::Capture log;

    Frames(50);

    EXPECT_EQ(second->seen.size(), 1u);
    // One contact begins and one of its two handlers throws, which makes one error. Ending the
    // fall with further contacts, or logging the failure twice, would raise the count.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("handler failed"));
}

// No frame runs before the rays, so the query itself has to build the compound from the truck's
// Rigidbody and the colliders of its children.
TEST_F(PhysicsSceneTest, RayOnACompoundNamesTheChildColliderAndTheBody) {
    GameObject* truck = Empty("Truck", {0, 1, 0});
    auto* rb = truck->AddComponent<Rigidbody>();
    // Kinematic, so the truck has no need of ground beneath it to stay at the heights the rays
    // expect.
    rb->SetKinematic(true);
    GameObject* cabin = Block("Cabin", {0, 2, 2}, &truck->transform());
    GameObject* bed = Block("Bed", {0, 1.5f, -1}, &truck->transform());
    // The larger size spans x from -1 to 1 and z from -2.5 to 0.5. The second ray, at x 0.8 and z
    // -2.2, would miss the default unit cube, so hitting the bed also proves that the size was
    // applied.
    bed->GetComponent<BoxCollider>()->SetSize({2, 1, 3});

    RaycastHit hit;
    ASSERT_TRUE(TopAt(0, 2, hit));
    EXPECT_EQ(hit.gameObject.Get(), cabin);
    EXPECT_EQ(hit.collider.Get(), cabin->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody.Get(), rb);
    // The hit's gameObject is the child that owns the collider, but its transform is that of the
    // body's object, here the truck.
    EXPECT_EQ(hit.transform.Get(), &truck->transform());
    // The cabin's centre is at y 2 and its half height is 0.5, so the top is at 2.5, which is 47.5
    // below the start of the ray.
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 47.5f, 1e-3f);

    ASSERT_TRUE(TopAt(0.8f, -2.2f, hit));
    EXPECT_EQ(hit.gameObject.Get(), bed);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

TEST_F(PhysicsSceneTest, RayOnStaticSceneryHasNoRigidbody) {
    GameObject* ground = Ground();
    RaycastHit hit;
    ASSERT_TRUE(TopAt(3, 4, hit));
    EXPECT_EQ(hit.gameObject.Get(), ground);
    // With no body to name, the transform falls back to that of the collider's own object.
    EXPECT_EQ(hit.transform.Get(), &ground->transform());
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_NEAR(hit.distance, 50.0f, 1e-3f);
}

// Three things lie under the same ray: the glass with its top at y 5.5, the shelf at 3.5 and the
// ground at 0. Which one is reported depends on the mask alone.
TEST_F(PhysicsSceneTest, RaySkipsLayersOutsideItsMaskAndStopsAtItsReach) {
    Ground();
    GameObject* glass = Block("Glass", {0, 5, 0});
    glass->SetLayer(2);  // "Ignore Raycast": left out of the default mask
    GameObject* shelf = Block("Shelf", {0, 3, 0});
    shelf->SetLayer(6);

    RaycastHit hit;
    ASSERT_TRUE(TopAt(0, 0, hit));
    EXPECT_EQ(hit.gameObject->name(), "Shelf");
    // Clearing bits 6 and 2 removes the shelf and the glass, so the ray goes through both and
    // reaches the ground on layer 0.
    ASSERT_TRUE(TopAt(0, 0, hit, ~((1u << 6) | (1u << 2))));
    EXPECT_EQ(hit.gameObject->name(), "Ground");
    ASSERT_TRUE(TopAt(0, 0, hit, 1u << 2));
    EXPECT_EQ(hit.gameObject->name(), "Glass");

    // Shelf top at y 3.5: 46.5 away from y 50.
    EXPECT_FALSE(Physics::Raycast({0, 50, 0}, kDown, 46.4f, 1u << 6, hit));
    // The hit still held the glass from the query before. A miss has to clear it, or a caller
    // could read the previous object as the result.
    EXPECT_FALSE(hit.gameObject);
    EXPECT_TRUE(Physics::Raycast({0, 50, 0}, kDown, 46.6f, 1u << 6, hit));
}

// There is no ground in this scene, so a ray that finds neither box returns false. That is what
// lets the last two checks prove the old places are empty.
TEST_F(PhysicsSceneTest, WrittenTransformsMoveBodiesBeforeTheNextQuery) {
    GameObject* carrier = Empty("Carrier", {0, 0, 0});
    GameObject* fixedChild = Block("Fixed", {0, 1, 0}, &carrier->transform());
    GameObject* held = Crate("Held", {5, 1, 0});
    held->GetComponent<Rigidbody>()->SetKinematic(true);
    Frames(1);

    // No frame runs between these writes and the rays, so the query has to bring the bodies up to
    // date first. The fixed child's own transform is not written: it moves from (0, 1, 0) to (-4,
    // 1, 3) through its parent.
    carrier->transform().SetPosition({-4, 0, 3});
    held->transform().SetPosition({4, 1, -3});

    RaycastHit hit;
    ASSERT_TRUE(TopAt(-4, 3, hit));
    EXPECT_EQ(hit.gameObject.Get(), fixedChild);
    ASSERT_TRUE(TopAt(4, -3, hit));
    EXPECT_EQ(hit.gameObject.Get(), held);
    EXPECT_FALSE(TopAt(0, 0, hit));
    EXPECT_FALSE(TopAt(5, 0, hit));
}

TEST_F(PhysicsSceneTest, ParentMovedFromOutsideCarriesADynamicChildAlong) {
    GameObject* truck = Empty("Truck", {0, 0, 0});
    GameObject* cargo = Crate("Cargo", {0, 20, 0}, &truck->transform());
    Frames(10);
    Vec3 before = cargo->transform().position();
    float fallSpeed = cargo->GetComponent<Rigidbody>()->velocity().y;
    // Ten steps of falling give about -1.96 m/s. The checks after the move need a child that is
    // clearly in motion.
    ASSERT_LT(fallSpeed, -1.0f);

    // A write to the parent made by game code shifts the child in the world, and its dynamic body
    // has to follow. If the body's old pose won, the cargo would jump back to x 0 after the step.
    truck->transform().SetPosition({10, 0, 0});
    Frames(1);

    Vec3 after = cargo->transform().position();
    EXPECT_NEAR(after.x, 10.0f, 1e-3f);
    // At about -1.96 m/s the cargo falls some 0.04 m in a step. Half of that is asked for, enough
    // to show that the shift did not stop the fall.
    EXPECT_LT(after.y, before.y + fallSpeed * 0.02f * 0.5f);  // it kept falling
    EXPECT_NEAR(cargo->GetComponent<Rigidbody>()->position().x, 10.0f, 1e-3f);
}

// Here the parent is moved by the simulation, not by a transform write. The cargo has a Rigidbody
// of its own, so it is a separate body that must stay at x 0 while the truck drifts away.
TEST_F(PhysicsSceneTest, DynamicChildIsNotDraggedByItsParentsOwnMotion) {
    GameObject* truck = Crate("Truck", {0, 20, 0});
    truck->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    GameObject* cargo = Crate("Cargo", {0, 20, 3}, &truck->transform());

    Frames(25);

    // 5 m/s over 25 steps of 0.02 s is 2.5 m. The cargo would show the same x if the hierarchy had
    // dragged it along.
    EXPECT_NEAR(truck->transform().position().x, 2.5f, 0.05f);
    EXPECT_NEAR(cargo->transform().position().x, 0.0f, 1e-3f);
    Vec3 body = cargo->GetComponent<Rigidbody>()->position();
    Vec3 shown = cargo->transform().position();
    // The cargo's transform is relative to a moving parent, so its world position matches the body
    // only if the parent's new pose is taken into account when the body is written back.
    EXPECT_NEAR(glm::length(body - shown), 0.0f, 1e-3f);
}

TEST_F(PhysicsSceneTest, ScaleShapesTheBodyAndARescaleRebuildsIt) {
    Ground();
    GameObject* crate = Crate("Crate", {0, 2, 0});
    // The body has to be shaped by the scale in force at the first step: a cube of 0.6 rests with
    // its centre at 0.3.
    crate->transform().SetLocalScale(Vec3{0.6f});  // after Awake, before the first step
    Frames(100);
    EXPECT_NEAR(crate->transform().position().y, 0.3f, kRest);

    crate->transform().SetLocalScale(Vec3{2});
    // Grown where it lay, at y 0.3 with a half height of 1, the crate would reach 0.7 m into the
    // ground. Lifted to 3 it falls freely and comes to rest at 1.
    crate->transform().SetPosition({0, 3, 0});
    Frames(100);
    EXPECT_NEAR(crate->transform().position().y, 1.0f, kRest);
}

TEST_F(PhysicsSceneTest, CollisionMatrixAndObjectLayersDecideWhatTouches) {
    std::array<uint32_t, 32> collides;
    collides.fill(0xffffffffu);
    // Both directions of the pair are cleared, so the matrix stays symmetric: bit 7 in row 0 and
    // bit 0 in row 7.
    collides[0] &= ~(1u << 7);
    collides[7] &= ~1u;
    PhysicsModule::Of(&engine)->SetCollisionMatrix(collides);
    Ground();
    GameObject* ghost = Crate("Ghost", {0, 2, 0});
    ghost->SetLayer(7);
    GameObject* solid = Crate("Solid", {3, 2, 0});
    solid->SetLayer(7);
    Frames(1);
    // The body already exists on layer 7 after the first frame, so this tests a change to a living
    // body, not the layer it was created with.
    solid->SetLayer(0);  // takes effect before the next step

    Frames(100);

    // About two seconds of free fall from y 2 end near -18, so -5 is passed with a wide margin if
    // nothing stops the ghost.
    EXPECT_LT(ghost->transform().position().y, -5.0f);
    EXPECT_NEAR(solid->transform().position().y, 0.5f, kRest);
}

TEST_F(PhysicsSceneTest, KinematicHoldsItsPlaceAndDroppingItFallsFromRest) {
    Ground();
    GameObject* item = Crate("Item", {0, 5, 0});
    auto* rb = item->GetComponent<Rigidbody>();
    rb->SetKinematic(true);
    Frames(20);
    // Exact equality, because gravity must not move a kinematic body even by a rounding error.
    EXPECT_EQ(item->transform().position(), Vec3(0, 5, 0));

    item->transform().SetPosition({1, 4, 0});  // dragged
    Frames(1);
    rb->SetKinematic(false);
    // Being dragged 1 m sideways within one 0.02 s step amounts to 50 m/s. If that speed survived
    // the switch, the item would be flung away and not land at x 1.
    EXPECT_EQ(rb->velocity(), Vec3(0, 0, 0));
    Frames(150);

    EXPECT_NEAR(item->transform().position().x, 1.0f, kRest);
    EXPECT_NEAR(item->transform().position().y, 0.5f, kRest);
}

TEST_F(PhysicsSceneTest, CargoOnAParkedKinematicTruckSleepsAndRidesAlongWhenItDrives) {
    GameObject* truck = Block("Truck", {0, 1, 0});
    // The unit box becomes 4 x 0.5 x 8, so its top is at 1.25 and a crate resting on it has its
    // centre at 1.75.
    truck->transform().SetLocalScale({4, 0.5f, 8});
    truck->AddComponent<Rigidbody>()->SetKinematic(true);
    std::vector<Rigidbody*> cargo;
    // The remainder picks the side and the whole division picks the row, which puts the four
    // crates at x -0.75 or 0.75 and z -1 or 1. They start at their resting height with gaps
    // between them, so they do not touch.
    for (int i = 0; i < 4; ++i)
        cargo.push_back(Crate("Cargo" + std::to_string(i),
                              {-0.75f + 1.5f * (i % 2), 1.75f, -1.0f + 2.0f * (i / 2)})
                            ->GetComponent<Rigidbody>());
    auto allAsleep = [&] {
        return std::all_of(cargo.begin(), cargo.end(),
                           [](const Rigidbody* rb) { return rb->IsSleeping(); });
    };

    int frames = 0;
    // The limit of 250 frames is 5 s. It ends the loop when the crates never sleep, and the
    // assertion after it then reports the failure.
    while (!allAsleep() && frames < 250) {
        // The parked truck's own pose written back each frame is no move.
        truck->transform().SetPosition(truck->transform().position());
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(allAsleep()) << "still awake after 5 s";
    std::vector<Vec3> start;
    for (const Rigidbody* rb : cargo) start.push_back(rb->transform().position());

    // Driving: a transform write each frame, slowly gathering speed.
    float z = 0, speed = 0;
    for (int i = 0; i < 100; ++i) {
        // 0.04 m/s more in each 0.02 s step is an acceleration of 2 m/s², gentle enough for
        // friction to carry the crates. After 100 frames the truck goes at 4 m/s and has covered
        // 4.04 m.
        speed += 0.04f;
        z += speed * 0.02f;
        truck->transform().SetPosition({0, 1, z});
        Frames(1);
        // The first move is just 0.0008 m. It still has to count as a move, or the crates would
        // sleep on while the truck slid out from under them.
        if (i == 0) {
            EXPECT_FALSE(allAsleep()) << "the first move wakes the cargo";
        }
    }

    // Friction holds them: each is carried as far as the truck went.
    for (size_t i = 0; i < cargo.size(); ++i) {
        const Vec3 at = cargo[i]->transform().position();
        EXPECT_NEAR(at.y, 1.75f, kRest) << cargo[i]->gameObject().name();
        EXPECT_NEAR(at.z, start[i].z + z, 0.1f) << cargo[i]->gameObject().name();
    }
}

TEST_F(PhysicsSceneTest, ImpulseChangesVelocityAtOnceWithOrWithoutABodyYet) {
    GameObject* crate = Crate("Crate", {0, 30, 0});
    auto* rb = crate->GetComponent<Rigidbody>();
    rb->SetMass(4);
    // The component has to keep the impulse itself for now and report the speed it will give, 8 /
    // 4 = 2 m/s. The check after the first frame shows that the new body took that speed over.
    rb->AddForce({8, 0, 0}, ForceMode::Impulse);  // no body until the first step
    EXPECT_EQ(rb->velocity(), Vec3(2, 0, 0));

    Frames(1);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 0.01f);
    rb->AddForce({0, 0, -4}, ForceMode::Impulse);
    // This time the body exists and the impulse goes to it: -4 / 4 = -1 m/s, readable without
    // another step.
    EXPECT_NEAR(rb->velocity().z, -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rb->mass(), 4.0f);
    // The component refuses a mass of zero. In the physics world below, zero is a legal value that
    // makes a body static.
    EXPECT_THROW(rb->SetMass(0), ArgumentOutOfRangeError);
}

TEST_F(PhysicsSceneTest, ForceActsOverTheNextStep) {
    GameObject* crate = Crate("Crate", {0, 30, 0});
    auto* rb = crate->GetComponent<Rigidbody>();
    Frames(1);
    float vx = rb->velocity().x;

    rb->AddForce({50, 0, 0});  // 1 kg: 50 m/s² for one 0.02 s step
    // Unlike an impulse, a force leaves the velocity alone until the step that applies it.
    EXPECT_EQ(rb->velocity().x, vx);
    Frames(1);

    EXPECT_NEAR(rb->velocity().x, 1.0f, 0.01f);
}

TEST_F(PhysicsSceneTest, RemovedRigidbodyLeavesItsColliderAsScenery) {
    Ground();
    GameObject* base = Crate("Base", {0, 0.5f, 0});
    Frames(10);
    Destroy(base->GetComponent<Rigidbody>());
    // Destroy takes effect at the end of a frame, so this frame is needed before the collider
    // stands without its Rigidbody.
    Frames(1);
    GameObject* top = Crate("Top", {0, 3, 0});

    Frames(150);

    // The base is one metre high and now fixed, so the second crate rests at 1 + 0.5.
    EXPECT_NEAR(top->transform().position().y, 1.5f, kRest);
    EXPECT_NEAR(base->transform().position().y, 0.5f, kRest);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 0.5f, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject.Get(), base);
    EXPECT_FALSE(hit.rigidbody);
}

// The frame before gives the truck a finished body. A collider that joins later must be added to
// that body, and the ray asks for it before another frame runs.
TEST_F(PhysicsSceneTest, ColliderAddedUnderARigidbodyJoinsItsBody) {
    GameObject* truck = Crate("Truck", {0, 10, 0});
    truck->GetComponent<Rigidbody>()->SetKinematic(true);
    Frames(1);

    GameObject* cabin = Block("Cabin", {0, 11, 2}, &truck->transform());

    RaycastHit hit;
    ASSERT_TRUE(TopAt(0, 2, hit));
    EXPECT_EQ(hit.gameObject.Get(), cabin);
    EXPECT_EQ(hit.rigidbody.Get(), truck->GetComponent<Rigidbody>());
}

// Which colliders make which body is worked out again only when something
// says it changed: each change below is seen by the next step, once, and
// frames that only move things work out nothing.
TEST_F(PhysicsSceneTest, StructureChangesAtRunTimeAreSeenByTheNextStepAndOnlyThen) {
    PhysicsModule& physics = *PhysicsModule::Of(&engine);
    GameObject* truck = Crate("Truck", {0, 10, 0});
    Rigidbody* truckBody = truck->GetComponent<Rigidbody>();
    truckBody->SetKinematic(true);
    GameObject* holder = Empty("Holder", {0, 0, 0});
    GameObject* part = nullptr;
    // Lets the first assignment of colliders to bodies happen before counting starts.
    Frames(2);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool hit;              // a ray down at x = 5 meets the part
        bool onTruck;          // and the part belongs to the truck's body
        bool ownBody = false;  // or to a Rigidbody of its own
    };
    // The steps build on one another: each starts from the state the one before it left, so they
    // can't be reordered or taken out singly. Every change that switches something off is followed
    // by one that switches it back on.
    const Step steps[] = {
        {"a collider made at run time",
         [&] {
             // The part is created inside the step and caught by reference, so the later steps use
             // the same object. It must not be read before this one has run.
             part = Block("Part", {5, 0, 0}, &holder->transform());
         },
         true, false},
        {"its parent put under the truck",
         [&] { holder->transform().SetParent(&truck->transform()); }, true, true},
        {"its object switched off", [&] { part->SetActive(false); }, false, false},
        {"switched on", [&] { part->SetActive(true); }, true, true},
        {"its parent switched off", [&] { holder->SetActive(false); }, false, false},
        {"its parent switched on", [&] { holder->SetActive(true); }, true, true},
        {"the collider disabled", [&] { part->GetComponent<BoxCollider>()->SetEnabled(false); },
         false, false},
        {"enabled", [&] { part->GetComponent<BoxCollider>()->SetEnabled(true); }, true, true},
        {"the truck's body disabled", [&] { truckBody->SetEnabled(false); }, true, false},
        {"enabled", [&] { truckBody->SetEnabled(true); }, true, true},
        {"taken out from under the truck", [&] { part->transform().SetParent(nullptr); }, true,
         false},
        {"given a body of its own", [&] { part->AddComponent<Rigidbody>()->SetKinematic(true); },
         true, false, true},
        {"its body removed", [&] { Destroy(part->GetComponent<Rigidbody>()); }, true, false},
        {"the collider removed", [&] { Destroy(part->GetComponent<BoxCollider>()); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        uint64_t before = physics.reassignments();
        step.change();
        Frames(2);  // a destroy happens at the end of the first
        // Zero would mean that the change went unnoticed. Two would mean that the second, quiet
        // frame worked everything out again.
        EXPECT_EQ(physics.reassignments() - before, 1u);

        RaycastHit hit;
        ASSERT_EQ(TopAt(5, 0, hit), step.hit);
        if (!step.hit) continue;
        EXPECT_EQ(hit.gameObject.Get(), part);
        // The same comparison covers both answers: the ray must name the truck's body when the
        // step says so, and must not when the part stands alone or has its own.
        EXPECT_EQ(hit.rigidbody.Get() == truckBody, step.onTruck);
        EXPECT_EQ(hit.rigidbody && hit.rigidbody.Get() != truckBody, step.ownBody);
    }

    uint64_t before = physics.reassignments();
    for (int i = 0; i < 20; ++i) {
        truck->transform().SetPosition({0, 10 + 0.01f * static_cast<float>(i), 0});
        // A new scale changes the size of shapes, but not which collider belongs to which body, so
        // it must not raise the count.
        holder->transform().SetLocalScale(Vec3{1 + 0.01f * static_cast<float>(i)});
        Frames(1);
    }
    EXPECT_EQ(physics.reassignments(), before);
}

// Scenery moved by its transform (a moving obstacle without a body) after
// it has stood still is met where it now is.
TEST_F(PhysicsSceneTest, SceneryMovedAfterStandingIsMetWhereItNowIs) {
    GameObject* block = Block("Block", {0, 0, 0});
    Frames(100);
    block->transform().SetPosition({8, 0, 0});
    Frames(1);
    GameObject* crate = Crate("Crate", {8, 3, 0});

    Frames(150);

    // The block's top is at 0.5, so the crate rests at 1. The scene has no ground: a block still
    // sought at its old place would let the crate fall without end.
    EXPECT_NEAR(crate->transform().position().y, 1.0f, kRest);
}

// The rays follow each switch directly, with no frame between, so the query has to remove and
// restore the body by itself.
TEST_F(PhysicsSceneTest, InactiveObjectsHaveNoBody) {
    GameObject* block = Block("Block", {0, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(TopAt(0, 0, hit));

    block->SetActive(false);
    EXPECT_FALSE(TopAt(0, 0, hit));

    block->SetActive(true);
    EXPECT_TRUE(TopAt(0, 0, hit));
}

TEST_F(PhysicsSceneTest, ColliderThatCannotBeBuiltIsLoggedOnce) {
    Log::Capture log;
    GameObject* flat = Block("Flat", {0, 0, 0});
    flat->GetComponent<BoxCollider>()->SetSize({0, 1, 1});

    Frames(5);

    // Five frames pass with the same unusable collider and give one message, so a failed build is
    // not reported again while nothing has changed.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("physics: no body for Flat (BoxCollider)"));
    // A usable size makes the collider eligible again, and the next query builds the body without
    // a frame.
    flat->GetComponent<BoxCollider>()->SetSize({1, 1, 1});
    RaycastHit hit;
    EXPECT_TRUE(TopAt(0, 0, hit));
}

struct ShapeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*add)(GameObject&);
    // Height of the object's origin at rest, which is not the shape's centre when the collider is
    // offset.
    float restHeight;
};

class ColliderShapeTest : public PhysicsSceneTest,
                          public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ColliderShapeTest, RestsAtItsHeight) {
    Ground();
    GameObject* o = Empty("Body", {0, 3, 0});
    o->AddComponent<Rigidbody>();
    GetParam().add(*o);
    Frames(150);
    EXPECT_NEAR(o->transform().position().y, GetParam().restHeight, kRest);
}

// For shapes centred on their object, the resting height is the radius when they lie on their side
// and half the height when they stand upright.
INSTANTIATE_TEST_SUITE_P(
    Colliders, ColliderShapeTest,
    ::testing::Values(
        ShapeCase{"Sphere",
                  [](GameObject& o) { o.AddComponent<SphereCollider>()->SetRadius(0.3f); }, 0.3f},
        ShapeCase{"BoxWithCenter",
                  [](GameObject& o) {
                      auto* b = o.AddComponent<BoxCollider>();
                      b->SetSize({1, 0.4f, 1});
                      // The box is centred 0.5 above the origin and has a half height of 0.2, so
                      // the origin ends 0.3 below the ground: 0.2 - 0.5.
                      b->SetCenter({0, 0.5f, 0});
                  },
                  -0.3f},
        ShapeCase{"CapsuleLyingAlongX",
                  [](GameObject& o) {
                      auto* c = o.AddComponent<CapsuleCollider>();
                      c->SetRadius(0.25f);
                      // Lying down, the capsule touches the ground along its side and rests at its
                      // radius. Upright it would rest at half its height.
                      c->SetDirection(ColliderAxis::X);
                  },
                  0.25f},
        ShapeCase{"CylinderLyingAlongZ",
                  [](GameObject& o) {
                      auto* c = o.AddComponent<CylinderCollider>();
                      c->SetRadius(0.4f);
                      c->SetDirection(ColliderAxis::Z);
                  },
                  0.4f},
        ShapeCase{"UprightCylinder",
                  [](GameObject& o) {
                      auto* c = o.AddComponent<CylinderCollider>();
                      c->SetHeight(0.6f);
                  },
                  0.3f}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PhysicsProjectSettings, ModuleTakesTheCollisionMatrixOfTheAssets) {
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
    AssetDatabase assets(HAUL_TEST_ASSETS);
    const ProjectSettings& project = assets.project();
    int held = project.LayerIndex("HeldItem");
    int truck = project.LayerIndex("Truck");
    ASSERT_GE(held, 0);
    ASSERT_GE(truck, 0);

    // The asset database exists before the module is installed, which lets the install pick up the
    // project's matrix.
    PhysicsWorld& world = PhysicsModule::Install(engine).world();

    for (int a : {0, held, truck})
        for (int b : {0, held, truck})
            EXPECT_EQ(world.LayersCollide(static_cast<uint32_t>(a), static_cast<uint32_t>(b)),
                      ((project.collides[static_cast<size_t>(a)] >> b) & 1u) != 0)
                << a << " with " << b;
    // The loop above compares the world with the settings, and two equal but wrong tables would
    // pass it. These two lines fix the expected answers: held items pass through layer 0, the
    // truck does not.
    EXPECT_FALSE(world.LayersCollide(static_cast<uint32_t>(held), 0));
    EXPECT_TRUE(world.LayersCollide(static_cast<uint32_t>(truck), 0));
}

TEST(PhysicsWithoutModule, ComponentsSayWhatIsMissing) {
    Engine engine{EngineOptions{.fixedDeltaTime = 0.02f},
                  std::make_unique<HeadlessPlatform>(1080, 1920)};
    Log::Capture log;
    GameObject* o = engine.scene().CreateObject("Loose");
    // Without a module the call must log what is missing and return. An exception here would end
    // the test.
    o->AddComponent<Rigidbody>()->AddForce({1, 0, 0}, ForceMode::Impulse);
    EXPECT_TRUE(log.Contains("no physics module"));
    RaycastHit hit;
    // The query follows the same rule and reports a miss.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, kDown, hit));
}

}  // namespace
}  // namespace haul
