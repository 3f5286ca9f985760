/*
 * Drives the physics world directly, without engine or components, and checks contacts, sleeping,
 * rays, layers, compound shapes and Bullet's memory use. Helpers fill a body description, the
 * world answers with an id, and the tests step at a fixed 0.02 s and read poses, speeds and hits
 * back through that id. Contacts are listed per step, so they are gathered after each one. Many
 * tests first let a body fall asleep, because a change to what holds a sleeping body must wake it.
 */
#include "engine/physics/BulletHeap.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace haul {
namespace {

constexpr float kDt = 0.02f;
constexpr float kRestTolerance = 0.02f;

// A new, empty world for every test, so body counts, slots and contacts never carry over from
// another one.
class PhysicsWorldTest : public ::testing::Test {
  protected:
    // A plane facing up through y 0. Its mass is left at the default, which makes it static; a
    // plane with mass is refused, as a test further down shows.
    BodyId AddGround(uint32_t layer = 0) {
        BodyDesc d;
        d.shapes.push_back(ShapeDesc::Plane({0, 1, 0}, 0));
        d.layer = layer;
        d.userData = 100;
        return world.CreateBody(d);
    }

    // Extents are half sizes, so {0.5, 0.5, 0.5} is a one-metre cube. A mass of 0 makes the box
    // static scenery.
    BodyId AddBox(Vec3 position, Vec3 halfExtents, float mass, uint32_t layer = 0,
                  uint64_t userData = 0) {
        BodyDesc d;
        d.shapes.push_back(ShapeDesc::Box(halfExtents));
        d.position = position;
        d.mass = mass;
        d.layer = layer;
        d.userData = userData;
        return world.CreateBody(d);
    }

    // Moves when SetPose is called and at no other time. The mass has no effect on it while it is
    // kinematic.
    BodyId AddKinematicBox(Vec3 position, Vec3 halfExtents) {
        BodyDesc d;
        d.shapes.push_back(ShapeDesc::Box(halfExtents));
        d.position = position;
        d.mass = 5;
        d.kinematic = true;
        return world.CreateBody(d);
    }

    // Steps and gathers every pair that began on the way.
    std::vector<ContactPair> StepFor(float seconds) {
        std::vector<ContactPair> began;
        // Rounded, not cut off: a quotient such as 0.5 / 0.02 can come out just under 25 in
        // floating point, and truncation would then lose a step.
        int steps = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < steps; ++i) {
            world.Step(kDt);
            // The world lists the pairs of its latest step, so they have to be copied before the
            // next one replaces them.
            began.insert(began.end(), world.ContactsBegan().begin(), world.ContactsBegan().end());
        }
        return began;
    }

    // The world reports a pair with the lower id first. Ordering the expected pair the same way
    // lets tests name the two bodies in either order.
    static ContactPair Pair(BodyId x, BodyId y) {
        return x < y ? ContactPair{x, y} : ContactPair{y, x};
    }

    PhysicsWorld world;
};

TEST_F(PhysicsWorldTest, DroppedBoxBeginsOneContactAndRestsOnThePlane) {
    BodyId ground = AddGround();
    BodyId box = AddBox({0, 3, 0}, {0.5f, 0.5f, 0.5f}, 1);

    std::vector<ContactPair> began = StepFor(3.0f);

    // A small bounce after the landing must not count as a second contact, so three seconds yield
    // one pair.
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Pair(ground, box));
    EXPECT_NEAR(world.Position(box).y, 0.5f, kRestTolerance);
    EXPECT_NEAR(world.Position(box).x, 0.0f, kRestTolerance);
    EXPECT_LT(glm::length(world.LinearVelocity(box)), 0.05f);
}

struct RestCase {
    const char* name;
    ShapeDesc shape;
    Quat rotation;
    // Height of the body's origin, not of the shape's lowest point or centre.
    float restHeight;
};

class RestingShapeTest : public PhysicsWorldTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestingShapeTest, ComesToRestAtItsHeightAboveThePlane) {
    AddGround();
    BodyDesc d;
    d.shapes.push_back(GetParam().shape);
    d.position = {0, 2, 0};
    d.rotation = GetParam().rotation;
    d.mass = 3;
    BodyId body = world.CreateBody(d);

    StepFor(3.0f);

    EXPECT_NEAR(world.Position(body).y, GetParam().restHeight, kRestTolerance);
}

// A quarter turn about z lays the y axis, along which capsules and cylinders are long, down along
// x.
const Quat kOnItsSide = glm::angleAxis(glm::radians(90.0f), Vec3{0, 0, 1});

// Expected heights follow from the shape: a lying capsule or cylinder rests at its radius. The
// tall box has its half height doubled by the scale, 0.5 * 2 = 1. The offset box sits 1 above its
// body's origin, so the origin ends at 0.5 - 1 = -0.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestingShapeTest,
    ::testing::Values(
        RestCase{"FlatBox", ShapeDesc::Box({0.6f, 0.3f, 0.6f}), Quat{1, 0, 0, 0}, 0.3f},
        RestCase{"Sphere", ShapeDesc::Sphere(0.4f), Quat{1, 0, 0, 0}, 0.4f},
        RestCase{"CapsuleOnItsSide", ShapeDesc::Capsule(0.3f, 2.0f), kOnItsSide, 0.3f},
        RestCase{"UprightCylinder", ShapeDesc::Cylinder({0.5f, 0.4f, 0.5f}), Quat{1, 0, 0, 0},
                 0.4f},
        RestCase{"CylinderOnItsSide", ShapeDesc::Cylinder({0.25f, 0.8f, 0.25f}), kOnItsSide, 0.25f},
        RestCase{"BoxScaledTall",
                 ShapeDesc::Box({0.5f, 0.5f, 0.5f}).At({0, 0, 0}, Quat{1, 0, 0, 0}, {1, 2, 1}),
                 Quat{1, 0, 0, 0}, 1.0f},
        RestCase{"BoxOffsetInItsBody", ShapeDesc::Box({0.5f, 0.5f, 0.5f}).At({0, 1, 0}),
                 Quat{1, 0, 0, 0}, -0.5f}),
    [](const auto& test) { return std::string(test.param.name); });

// A flat face landing flat stays flat: the contact patch is found at once,
// not a corner a step, from which the body would tip and turn. Shapes
// dropped level from a little height onto the ground plane or a static box.
// (A cylinder on the plane turns a few degrees as it settles, with or
// without the patch: Bullet's plane pair finds its rim a point at a time.)
struct LandingCase {
    const char* name;
    ShapeDesc shape;
    bool ontoBox;  // else the plane
};

// GoogleTest finds this by its name and uses it to show a case in messages, in place of a dump of
// the struct's bytes.
void PrintTo(const LandingCase& c, std::ostream* os) {
    *os << c.name;
}

class FlatLandingTest : public PhysicsWorldTest,
                        public ::testing::WithParamInterface<LandingCase> {};

TEST_P(FlatLandingTest, LandsWithoutTurning) {
    // The static box is centred at -0.5 with a half height of 0.5, so its top lies at y 0 like the
    // plane and both cases have the same drop.
    if (GetParam().ontoBox)
        AddBox({0, -0.5f, 0}, {3, 0.5f, 3}, 0);
    else
        AddGround();
    BodyDesc d;
    d.shapes.push_back(GetParam().shape);
    d.position = {0.05f, 0.8f, -0.03f};
    d.mass = 5;
    BodyId body = world.CreateBody(d);
    float worst = 0;
    for (int i = 0; i < 100; ++i) {
        StepFor(0.02f);
        const Quat q = world.Rotation(body);
        // The largest turn of all 100 steps is kept, so a body that tips on landing and then
        // rights itself still fails. The rotation is normalised because glm::angle expects a unit
        // quaternion.
        worst = std::max(worst, glm::degrees(glm::angle(glm::normalize(q))));
    }
    EXPECT_LT(worst, 0.5f) << "degrees turned";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FlatLandingTest,
    ::testing::Values(LandingCase{"BoxOnPlane", ShapeDesc::Box({0.4f, 0.2f, 0.3f}), false},
                      LandingCase{"CylinderOnBox", ShapeDesc::Cylinder({0.3f, 0.4f, 0.3f}), true}),
    [](const auto& test) { return std::string(test.param.name); });

// Bodies that keep coming and going (cargo dropped and lost, pairs made and
// dropped) stop reaching the system's heap once the first round has grown
// Bullet's memory: its freed blocks are handed out again.
TEST_F(PhysicsWorldTest, BulletReusesItsMemoryForBodiesThatComeAndGo) {
    AddGround();
    // The boxes are 1 m wide but set 0.9 m apart, so neighbours overlap. A round therefore makes
    // and drops pairs between boxes as well as pairs with the ground.
    auto round = [&] {
        std::vector<BodyId> boxes;
        for (int i = 0; i < 6; ++i)
            boxes.push_back(AddBox({static_cast<float>(i) * 0.9f, 0.6f, 0}, {0.5f, 0.5f, 0.5f}, 2));
        StepFor(0.5f);
        for (BodyId b : boxes) world.DestroyBody(b);
        StepFor(0.1f);
    };
    // Two rounds let the memory grow to what this load needs before the counts are taken.
    round();
    round();
    const BulletHeapCounts settled = BulletHeap();
    for (int i = 0; i < 3; ++i) round();
    const BulletHeapCounts after = BulletHeap();
    // Guards the next check: with no requests at all, an unchanged system count would prove
    // nothing.
    EXPECT_GT(after.allocations, settled.allocations) << "Bullet asked for memory";
    EXPECT_EQ(after.fromSystem, settled.fromSystem) << "and got it from its kept blocks";
}

struct RayCase {
    const char* name;
    uint32_t mask;
    float maxDistance;
    bool hits;
    uint64_t userData;  // of the body hit
    // Measured along +z from the origin to the face that is hit, so it is also the z of the hit
    // point.
    float distance;
};

// Along +z from the origin: a near box on layer 3 (face at z 1.5) and a far
// box on layer 0 (face at z 4.5).
class LayerRayTest : public PhysicsWorldTest, public ::testing::WithParamInterface<RayCase> {
  protected:
    void SetUp() override {
        // The near box has user data 1 and the far one 2, which is how a case says which of them
        // it expects. Both have mass 0 and stay put without a step.
        AddBox({0, 0, 2}, {0.5f, 0.5f, 0.5f}, 0, 3, 1);
        AddBox({0, 0, 5}, {0.5f, 0.5f, 0.5f}, 0, 0, 2);
    }
};

constexpr uint32_t kAll = PhysicsWorld::kAllLayers;
// Every bit but the fourth, which lets rays pass through the near box.
constexpr uint32_t kNotLayer3 = ~(1u << 3);
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_P(LayerRayTest, FindsTheClosestBodyInTheMaskWithinReach) {
    const RayCase& c = GetParam();
    BodyHit hit;
    bool found = world.Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, hit);
    ASSERT_EQ(found, c.hits);
    // On a miss there is no hit to compare, and the case's zeros for user data and distance are
    // placeholders.
    if (!c.hits) return;
    EXPECT_EQ(hit.userData, c.userData);
    EXPECT_EQ(world.UserData(hit.body), c.userData);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    // The ray travels along +z and meets the face turned towards it, so the normal points back at
    // the origin.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

// Reaches of 4.45 and 4.55 lie either side of the far box's face at 4.5, so the limit is tested
// within 5 cm.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerRayTest,
    ::testing::Values(RayCase{"AllLayersHitTheNearBox", kAll, 100, true, 1, 1.5f},
                      RayCase{"ExcludedLayerIsSkipped", kNotLayer3, 100, true, 2, 4.5f},
                      RayCase{"InfiniteReach", kNotLayer3, kInfinity, true, 2, 4.5f},
                      RayCase{"JustInsideReach", kNotLayer3, 4.55f, true, 2, 4.5f},
                      RayCase{"JustBeyondReach", kNotLayer3, 4.45f, false, 0, 0},
                      RayCase{"NearBoxBeyondReach", kAll, 1.45f, false, 0, 0},
                      RayCase{"NoLayerInMask", 0, 100, false, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PhysicsWorldTest, RayDirectionIsNormalisedAndZeroNeverHits) {
    AddBox({0, 0, 5}, {0.5f, 0.5f, 0.5f}, 0, 0, 7);
    BodyHit hit;
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 20}, 100, kAll, hit));
    // The direction is 20 long, yet the distance is in metres: 4.5. Without normalising, the
    // fraction of the given vector would be 0.225.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 100, kAll, hit));
}

TEST_F(PhysicsWorldTest, KinematicBodyMovedBySetPoseIsFoundAtItsNewPlaceAtOnce) {
    BodyId mover = AddKinematicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    // A step first, so the body is registered at its old place and the move really has something
    // to update.
    world.Step(kDt);
    BodyHit hit;
    Vec3 down{0, -1, 0};
    ASSERT_TRUE(world.Raycast({0, 5, 0}, down, 10, kAll, hit));

    // No step follows, so SetPose itself must refresh the bounds that rays search. Otherwise the
    // ray would still find the body at x 0 and miss it at x 10.
    world.SetPose(mover, {10, 0, 0}, Quat{1, 0, 0, 0});

    EXPECT_FALSE(world.Raycast({0, 5, 0}, down, 10, kAll, hit));
    ASSERT_TRUE(world.Raycast({10, 5, 0}, down, 10, kAll, hit));
    EXPECT_EQ(hit.body, mover);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// Bullet recomputes only awake bodies' bounds each step: scenery and a
// parked kinematic body, moved by hand after they have stood for a while,
// must catch what falls onto them where they now are, and let through what
// falls where they were.
TEST_F(PhysicsWorldTest, StandingBodyMovedByHandCatchesWhatFallsWhereItNowIs) {
    // The second support stands 20 m along z, so the two cases share a world without touching.
    const BodyId supports[] = {AddBox({0, 0, 0}, {1, 0.5f, 1}, 0),
                               AddKinematicBox({0, 0, 20}, {1, 0.5f, 1})};
    StepFor(3.0f);
    // A static body counts as sleeping as well, which is why both supports can be held to the same
    // condition.
    for (BodyId support : supports) ASSERT_TRUE(world.IsSleeping(support)) << support.slot;

    std::vector<BodyId> caught, missed;
    for (BodyId support : supports) {
        Vec3 was = world.Position(support);
        world.SetPose(support, was + Vec3{10, 0, 0}, Quat{1, 0, 0, 0});
        caught.push_back(AddBox(was + Vec3{10, 2, 0}, {0.25f, 0.25f, 0.25f}, 1));
        // Dropped over the place the support has left. If the old bounds were still in use, it
        // would be this box that was handled as near the support.
        missed.push_back(AddBox(was + Vec3{0, 2, 0}, {0.25f, 0.25f, 0.25f}, 1));
    }
    StepFor(2.0f);

    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "static" : "kinematic");
        // The support's top is at 0.5 and the small box has a half height of 0.25. The other box
        // falls for two seconds, close to 20 m.
        EXPECT_NEAR(world.Position(caught[i]).y, 0.75f, kRestTolerance);
        EXPECT_LT(world.Position(missed[i]).y, -5.0f);
    }
}

TEST_F(PhysicsWorldTest, KinematicMoveBecomesVelocityInTheNextStep) {
    BodyId mover = AddKinematicBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    world.Step(kDt);

    world.SetPose(mover, {0.1f, 0, 0}, Quat{1, 0, 0, 0});
    world.Step(kDt);

    // A move of 0.1 m in one 0.02 s step is 5 m/s. Contacts need this speed in order to push or
    // carry what touches the body.
    EXPECT_NEAR(world.LinearVelocity(mover).x, 0.1f / kDt, 1e-3f);
    EXPECT_NEAR(world.Position(mover).x, 0.1f, 1e-5f);
    // A step without a new pose must bring the speed back to zero, or a body that has stopped
    // would go on pushing.
    world.Step(kDt);
    EXPECT_NEAR(world.LinearVelocity(mover).x, 0.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, KinematicBodyPushesADynamicOne) {
    AddGround();
    // The pusher's front face starts at -0.7 and the box's near face at -0.5, so 0.2 m of travel
    // comes before they meet.
    BodyId pusher = AddKinematicBox({-1.2f, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    BodyId box = AddBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1);
    StepFor(0.5f);
    float startX = world.Position(box).x;

    for (int i = 1; i <= 50; ++i) {
        // 0.04 m per step is 2 m/s. After 50 steps the pusher is at 0.8 with its face at 1.3,
        // which puts the box's centre at about 1.8 or beyond.
        world.SetPose(pusher, {-1.2f + 0.04f * i, 0.5f, 0}, Quat{1, 0, 0, 0});
        world.Step(kDt);
    }

    EXPECT_GT(world.Position(box).x, startX + 1.0f);
}

// A box resting on a bed with nothing below it, the bed left where it is.
class ParkedBedTest : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        bed = AddKinematicBox({0, 0, 0}, {2, 0.25f, 2});
        // The bed's top is at 0.25, so the box is created at its resting height of 0.75 and has no
        // fall to lose speed from.
        box = AddBox({0, 0.75f, 0}, {0.5f, 0.5f, 0.5f}, 1);
    }

    // Stops at the first step that finds the box asleep, so a test continues from the moment of
    // falling asleep. It takes at least one step even if the box slept already.
    bool BoxSleepsWithin(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
            world.Step(kDt);
            if (world.IsSleeping(box)) return true;
        }
        return false;
    }

    BodyId bed, box;
};

TEST_F(ParkedBedTest, CargoOnAParkedKinematicBodyFallsAsleepAndTheSamePoseKeepsItAsleep) {
    ASSERT_TRUE(BoxSleepsWithin(5.0f));
    EXPECT_TRUE(world.IsSleeping(bed));

    for (int i = 0; i < 100; ++i) {
        // Writing the pose the bed already has, as a game may do every frame, must not count as a
        // move. If it did, nothing on a parked truck could ever sleep.
        world.SetPose(bed, {0, 0, 0}, Quat{1, 0, 0, 0});
        world.Step(kDt);
    }

    EXPECT_TRUE(world.IsSleeping(box));
    EXPECT_NEAR(world.Position(box).y, 0.75f, kRestTolerance);
}

TEST_F(ParkedBedTest, MovingTheBedWakesItsCargoAtOnceAndCarriesIt) {
    ASSERT_TRUE(BoxSleepsWithin(5.0f));

    // The smallest change that matters here: a single 2 cm lift has to wake the bed and, in the
    // same step, the box on it.
    world.SetPose(bed, {0, 0.02f, 0}, Quat{1, 0, 0, 0});
    world.Step(kDt);
    EXPECT_FALSE(world.IsSleeping(bed));
    EXPECT_FALSE(world.IsSleeping(box));
    // Starts at 2 because the first lift is done above. Fifty lifts of 0.02 m raise the bed by 1
    // m, and the box from 0.75 to 1.75.
    for (int i = 2; i <= 50; ++i) {
        world.SetPose(bed, {0, 0.02f * i, 0}, Quat{1, 0, 0, 0});
        world.Step(kDt);
    }
    StepFor(0.5f);

    EXPECT_NEAR(world.Position(box).y, 1.75f, kRestTolerance);
    // Parked again, both go back to sleep.
    EXPECT_TRUE(BoxSleepsWithin(5.0f));
}

// Bullet wakes the partners of a moving dynamic or kinematic body on its own,
// but not those of a body that is removed, re-added or moved as scenery.
enum class SupportChange { Destroyed, MovedAway, ToANonCollidingLayer, MadeDynamic };

struct SupportCase {
    const char* name;
    bool kinematic;
    SupportChange change;
};

class SupportChangeTest : public PhysicsWorldTest,
                          public ::testing::WithParamInterface<SupportCase> {};

// Nothing lies below the support, so in all cases a box that wakes falls freely. A box left asleep
// would hang at 0.75 with nothing under it.
TEST_P(SupportChangeTest, BoxAsleepOnItFalls) {
    const SupportCase& c = GetParam();
    // Set before any body exists. It matters to the layer cases alone, because support and box
    // both start on layer 0.
    world.SetLayerCollision(0, 3, false);
    BodyDesc d;
    d.shapes.push_back(ShapeDesc::Box({2, 0.25f, 2}));
    d.mass = 5;
    d.kinematic = c.kinematic;
    // Mass 0 turns the same description into a static body.
    if (!c.kinematic) d.mass = 0;
    BodyId support = world.CreateBody(d);
    BodyId box = AddBox({0, 0.75f, 0}, {0.5f, 0.5f, 0.5f}, 1);
    StepFor(5.0f);
    ASSERT_TRUE(world.IsSleeping(box));

    switch (c.change) {
        case SupportChange::Destroyed:
            world.DestroyBody(support);
            break;
        case SupportChange::MovedAway:
            world.SetPose(support, {20, 0, 0}, Quat{1, 0, 0, 0});
            break;
        case SupportChange::ToANonCollidingLayer:
            world.SetLayer(support, 3);
            break;
        case SupportChange::MadeDynamic:
            // A kinematic body is released by its flag, a static one by being given a mass. In
            // both cases support and box then fall together.
            if (c.kinematic)
                world.SetKinematic(support, false);
            else
                world.SetMass(support, 5);
            break;
    }
    StepFor(1.0f);

    // One second of falling covers about 4.9 m, so -1 is passed long before the time is up.
    EXPECT_LT(world.Position(box).y, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Supports, SupportChangeTest,
    ::testing::Values(SupportCase{"KinematicDestroyed", true, SupportChange::Destroyed},
                      SupportCase{"StaticDestroyed", false, SupportChange::Destroyed},
                      SupportCase{"KinematicMovedAway", true, SupportChange::MovedAway},
                      SupportCase{"StaticMovedAway", false, SupportChange::MovedAway},
                      SupportCase{"KinematicToLayer", true, SupportChange::ToANonCollidingLayer},
                      SupportCase{"StaticToLayer", false, SupportChange::ToANonCollidingLayer},
                      SupportCase{"KinematicMadeDynamic", true, SupportChange::MadeDynamic},
                      SupportCase{"StaticMadeDynamic", false, SupportChange::MadeDynamic}),
    [](const ::testing::TestParamInfo<SupportCase>& param) { return param.param.name; });

struct ImpulseCase {
    float mass;
    Vec3 impulse;
};

class ImpulseTest : public PhysicsWorldTest, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(ImpulseTest, ChangesVelocityByImpulseOverMassAtOnce) {
    BodyId box = AddBox({0, 10, 0}, {0.5f, 0.5f, 0.5f}, GetParam().mass);
    // A speed to start with shows that the impulse is added to the velocity and does not replace
    // it.
    world.SetLinearVelocity(box, {1, 0, 0});

    world.AddImpulse(box, GetParam().impulse);

    // For the first case, an impulse of 4 on 2 kg adds 2 m/s and gives x 3. No step lies between,
    // so gravity has no part in the result.
    Vec3 expected = Vec3{1, 0, 0} + GetParam().impulse / GetParam().mass;
    Vec3 v = world.LinearVelocity(box);
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
    EXPECT_FLOAT_EQ(world.Mass(box), GetParam().mass);
}

// Heavy and light bodies with the same rule: 5000 on 1000 kg adds 5 m/s, and 1 on a quarter of a
// kilogram adds 4.
INSTANTIATE_TEST_SUITE_P(Masses, ImpulseTest,
                         ::testing::Values(ImpulseCase{2, {4, 0, 0}},
                                           ImpulseCase{1000, {0, 5000, -2000}},
                                           ImpulseCase{0.25f, {0, 0, 1}}));

TEST_F(PhysicsWorldTest, ImpulsesAndForcesDoNotMoveStaticOrKinematicBodies) {
    BodyId fixed = AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0);
    BodyId mover = AddKinematicBox({5, 0, 0}, {0.5f, 0.5f, 0.5f});
    for (BodyId id : {fixed, mover}) {
        world.AddImpulse(id, {10, 0, 0});
        world.AddForce(id, {10, 0, 0});
    }
    StepFor(0.2f);
    // Compared exactly, since neither kind of body may drift at all.
    EXPECT_EQ(world.Position(fixed), Vec3(0, 0, 0));
    EXPECT_EQ(world.Position(mover), Vec3(5, 0, 0));
}

TEST_F(PhysicsWorldTest, ForceActsOverTheNextStepOnly) {
    BodyDesc d;
    d.shapes.push_back(ShapeDesc::Box({0.5f, 0.5f, 0.5f}));
    d.position = {0, 10, 0};
    d.mass = 2;
    // Damping would eat into the speed in the second step, and then an unchanged value could not
    // show that the force had ended.
    d.linearDamping = 0;
    BodyId box = world.CreateBody(d);

    world.AddForce(box, {10, 0, 0});  // 5 m/s² for one step
    EXPECT_EQ(world.LinearVelocity(box).x, 0.0f);
    world.Step(kDt);
    EXPECT_NEAR(world.LinearVelocity(box).x, 5 * kDt, 1e-5f);
    world.Step(kDt);
    // 10 / 2 kg over 0.02 s gives 0.1 m/s. A force that was kept for a second step would double
    // it.
    EXPECT_NEAR(world.LinearVelocity(box).x, 5 * kDt, 1e-5f);
}

class LayerCollisionTest : public PhysicsWorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LayerCollisionTest, BoxOnANonCollidingLayerFallsThroughTheGround) {
    bool collide = GetParam();
    // Set as (1, 2) and read back below as (2, 1), because the setting holds for the pair, not for
    // a direction.
    world.SetLayerCollision(1, 2, collide);
    BodyId floor = AddBox({0, -0.5f, 0}, {5, 0.5f, 5}, 0, 1);
    BodyId box = AddBox({0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1, 2);

    std::vector<ContactPair> began = StepFor(2.0f);

    EXPECT_EQ(world.LayersCollide(2, 1), collide);
    if (collide) {
        EXPECT_NEAR(world.Position(box).y, 0.5f, kRestTolerance);
        ASSERT_EQ(began.size(), 1u);
        EXPECT_EQ(began[0], Pair(floor, box));
    } else {
        EXPECT_LT(world.Position(box).y, -5.0f);
        // Passing through must also go unreported: no contact begins for a pair of layers that do
        // not collide.
        EXPECT_TRUE(began.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, LayerCollisionTest, ::testing::Bool());

TEST_F(PhysicsWorldTest, TurningLayerCollisionOffDropsAnExistingRestingContact) {
    AddBox({0, -0.5f, 0}, {5, 0.5f, 5}, 0, 1);
    BodyId box = AddBox({0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1, 2);
    StepFor(2.0f);
    ASSERT_NEAR(world.Position(box).y, 0.5f, kRestTolerance);
    StepFor(1.5f);
    // The sleeping state is the hard case: a body that is not simulated does not notice that its
    // support no longer collides with it.
    ASSERT_TRUE(world.IsSleeping(box));

    // The world must drop the existing contact and wake the box, not just apply the new rule to
    // pairs that form later.
    world.SetLayerCollision(2, 1, false);
    StepFor(1.5f);

    EXPECT_LT(world.Position(box).y, -2.0f);
}

TEST_F(PhysicsWorldTest, MovingABodyToANonCollidingLayerDropsItThrough) {
    // The box starts on layer 2, where it still collides with the floor. The rule takes hold when
    // the box is moved to layer 4.
    world.SetLayerCollision(1, 4, false);
    AddBox({0, -0.5f, 0}, {5, 0.5f, 5}, 0, 1);
    BodyId box = AddBox({0, 2, 0}, {0.5f, 0.5f, 0.5f}, 1, 2);
    StepFor(3.0f);
    ASSERT_NEAR(world.Position(box).y, 0.5f, kRestTolerance);

    ASSERT_TRUE(world.IsSleeping(box));

    // Here the box itself changes, not the matrix, and it must again wake and lose the contact it
    // is lying on.
    world.SetLayer(box, 4);
    StepFor(1.5f);

    EXPECT_EQ(world.Layer(box), 4u);
    EXPECT_LT(world.Position(box).y, -2.0f);
}

// A truck-like compound: a long chassis with a tall cabin at its front.
BodyDesc TruckDesc(Vec3 position) {
    BodyDesc d;
    // The order of the shapes matters: rays report it as the shape index, 0 for the chassis and 1
    // for the cabin. Relative to the body, the chassis top is at 0.25 and the cabin roof at 1.25,
    // over z 1 to 2.
    d.shapes.push_back(ShapeDesc::Box({1, 0.25f, 2}).At({0, 0, 0}));
    d.shapes.push_back(ShapeDesc::Box({1, 0.5f, 0.5f}).At({0, 0.75f, 1.5f}));
    d.position = position;
    d.mass = 1000;
    return d;
}

TEST_F(PhysicsWorldTest, CompoundBodyCollidesThroughEachOfItsChildShapes) {
    BodyId ground = AddGround();
    BodyId truck = world.CreateBody(TruckDesc({0, 1, 0}));
    StepFor(2.0f);
    ASSERT_NEAR(world.Position(truck).y, 0.25f, kRestTolerance);

    // One box over the cabin's roof, one over the bare rear of the chassis.
    BodyId onCabin = AddBox({0, 2.5f, 1.5f}, {0.2f, 0.2f, 0.2f}, 1);
    BodyId onChassis = AddBox({0, 2.5f, -1.5f}, {0.2f, 0.2f, 0.2f}, 1);
    std::vector<ContactPair> began = StepFor(2.0f);

    // Truck at 0.25, roof 1.25 above that, and the box's half height of 0.2 make 1.7. Over the
    // bare rear the sum is 0.7. One box around the whole truck would hold both at the same height.
    EXPECT_NEAR(world.Position(onCabin).y, 0.25f + 1.25f + 0.2f, kRestTolerance);
    EXPECT_NEAR(world.Position(onChassis).y, 0.25f + 0.25f + 0.2f, kRestTolerance);
    EXPECT_EQ(std::count(began.begin(), began.end(), Pair(truck, onCabin)), 1);
    EXPECT_EQ(std::count(began.begin(), began.end(), Pair(truck, onChassis)), 1);
    // The truck met the ground during the first two seconds, whose contacts were not kept. Seeing
    // that pair here would mean a lasting contact was reported twice.
    EXPECT_EQ(std::count(began.begin(), began.end(), Pair(ground, truck)), 0);

    // Rays name the child shape they hit: the cabin roof, then the chassis.
    BodyHit hit;
    ASSERT_TRUE(world.Raycast({0, 5, 1.2f}, {0, -1, 0}, 10, kAll, hit));
    EXPECT_EQ(hit.body, truck);
    EXPECT_EQ(hit.shapeIndex, 1u);
    EXPECT_NEAR(hit.point.y, 1.5f, kRestTolerance);
    ASSERT_TRUE(world.Raycast({0.5f, 5, -0.5f}, {0, -1, 0}, 10, kAll, hit));
    EXPECT_EQ(hit.body, truck);
    EXPECT_EQ(hit.shapeIndex, 0u);
    EXPECT_NEAR(hit.point.y, 0.5f, kRestTolerance);
}

// Two compound bodies that meet for the first time in a run (the truck and a
// compound item, mid-drive): the pair's tables come from blocks kept from
// the start, not from the system in the middle of a frame.
TEST_F(PhysicsWorldTest, AFirstCompoundPairMidRunTakesNoMemoryFromTheSystem) {
    AddGround();
    BodyId truck = world.CreateBody(TruckDesc({0, 1, 0}));
    // Six metres to the side, so the two compounds, each 2 m wide, do not meet while both settle
    // on the ground.
    BodyDesc item = TruckDesc({6, 1, 0});
    item.mass = 1;
    BodyId other = world.CreateBody(item);
    StepFor(1.0f);
    const BulletHeapCounts before = BulletHeap();
    // Puts the second body over the settled truck, whose roof is at 1.5. Its underside at 2.75
    // then falls 1.25 m, about half a second.
    world.SetPose(other, {0, 3, 0}, Quat(1, 0, 0, 0));
    std::vector<ContactPair> began = StepFor(1.0f);
    // Without a meeting, the memory counts below would say nothing about compound pairs, so the
    // test stops here.
    ASSERT_EQ(std::count(began.begin(), began.end(), Pair(truck, other)), 1) << "they met";
    const BulletHeapCounts after = BulletHeap();
    EXPECT_GT(after.allocations, before.allocations) << "Bullet asked for memory";
    EXPECT_EQ(after.fromSystem, before.fromSystem) << "and got it from its kept blocks";
}

TEST_F(PhysicsWorldTest, StaticTriangleMeshIsGroundForBodiesAndRays) {
    BodyDesc d;
    // A 10 m square of two triangles, three indices each. The corners run in the order that makes
    // both faces point up, towards the falling box and the ray.
    d.shapes.push_back(ShapeDesc::TriangleMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                               {0, 2, 1, 0, 3, 2}));
    d.position = {0, 1, 0};
    BodyId mesh = world.CreateBody(d);
    BodyId box = AddBox({1, 3, 1}, {0.5f, 0.5f, 0.5f}, 1);

    std::vector<ContactPair> began = StepFor(2.0f);

    EXPECT_NEAR(world.Position(box).y, 1.5f, kRestTolerance);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Pair(mesh, box));
    BodyHit hit;
    ASSERT_TRUE(world.Raycast({-3, 4, -3}, {0, -1, 0}, kInfinity, kAll, hit));
    EXPECT_EQ(hit.body, mesh);
    // The mesh is flat at its own y 0 and the body stands at y 1, so the ray from y 4 travels 3.
    // The infinite reach has to be cut to something Bullet can use.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

// Resting on the ground, then lifted away for a number of steps and put back.
class ContactGraceTest : public PhysicsWorldTest {
  protected:
    void SetUp() override {
        ground = AddGround();
        box = AddBox({0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
        StepFor(2.0f);
        ASSERT_NEAR(world.Position(box).y, 0.5f, kRestTolerance);
        // The settled position is kept so the box can be put back into exactly the contact it had.
        rest = world.Position(box);
    }

    // Returns the pairs that began while the box was away and just after it came back, so an empty
    // list means the world treated the contact as never broken.
    std::vector<ContactPair> LiftAwayFor(int steps) {
        std::vector<ContactPair> began;
        world.SetPose(box, rest + Vec3{0, 20, 0}, Quat{1, 0, 0, 0});
        // The box is free to fall while it is away, but from 20 m up it doesn't reach the ground
        // in these few steps.
        world.SetLinearVelocity(box, {0, 0, 0});
        for (int i = 0; i < steps; ++i) {
            world.Step(kDt);
            began.insert(began.end(), world.ContactsBegan().begin(), world.ContactsBegan().end());
        }
        world.SetPose(box, rest, Quat{1, 0, 0, 0});
        // SetPose keeps a dynamic body's velocity, so the speed gained by falling has to be
        // cleared. Otherwise the box would be driven into the ground and might bounce.
        world.SetLinearVelocity(box, {0, 0, 0});
        std::vector<ContactPair> after = StepFor(0.2f);
        began.insert(began.end(), after.begin(), after.end());
        return began;
    }

    BodyId ground, box;
    Vec3 rest{0};
};

TEST_F(ContactGraceTest, ContactLostBrieflyDoesNotBeginAgain) {
    // One step short of the limit, the contact is still remembered.
    EXPECT_TRUE(LiftAwayFor(PhysicsWorld::kContactGraceSteps - 1).empty());
}

TEST_F(ContactGraceTest, ContactLostLongerThanTheGraceBeginsAgain) {
    // A few steps past the limit the pair has been forgotten, and the return counts as a new
    // contact.
    std::vector<ContactPair> began = LiftAwayFor(PhysicsWorld::kContactGraceSteps + 3);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Pair(ground, box));
}

TEST_F(ContactGraceTest, DestroyedBodyLeavesNoContactBehind) {
    world.DestroyBody(box);
    EXPECT_FALSE(world.IsAlive(box));
    // An id that outlives its body is refused with an exception and does not read whatever now
    // sits in the slot.
    EXPECT_THROW(world.Position(box), std::invalid_argument);

    // The new body takes the freed slot; its contact is a new one.
    BodyId again = AddBox(rest, {0.5f, 0.5f, 0.5f}, 1);
    // The slot is reused but the id differs, so old ids can't be mistaken for the new body.
    EXPECT_EQ(again.slot, box.slot);
    EXPECT_NE(again, box);
    std::vector<ContactPair> began = StepFor(0.1f);
    // The new box stands where the old one did, well within the grace period. It is still
    // reported, so the memory of the old contact went with the destroyed body.
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Pair(ground, again));
    EXPECT_EQ(world.BodyCount(), 2u);
}

TEST_F(PhysicsWorldTest, SwitchingKinematicStopsTheBodyAndSwitchingBackWakesItAtRest) {
    BodyId box = AddBox({0, 50, 0}, {0.5f, 0.5f, 0.5f}, 1);
    StepFor(0.5f);
    ASSERT_LT(world.LinearVelocity(box).y, -3.0f);

    world.SetKinematic(box, true);
    // The fall has reached about -4.9 m/s by now, and the switch has to drop that speed straight
    // away.
    EXPECT_EQ(world.LinearVelocity(box), Vec3(0, 0, 0));
    Vec3 held = world.Position(box);
    StepFor(0.5f);
    EXPECT_EQ(world.Position(box), held);
    EXPECT_TRUE(world.IsKinematic(box));

    world.SetKinematic(box, false);
    // The way back gives no speed either: the body starts from rest, not from the velocity it had
    // before it was held.
    EXPECT_EQ(world.LinearVelocity(box), Vec3(0, 0, 0));
    // Nothing touches the body in mid-air that could wake it, so the switch must do so, or it
    // would hang there.
    EXPECT_FALSE(world.IsSleeping(box));
    world.Step(kDt);
    // One step of gravity from rest gives about -0.196 m/s.
    EXPECT_NEAR(world.LinearVelocity(box).y, -9.81f * kDt, 1e-3f);
    EXPECT_LT(world.Position(box).y, held.y);
}

TEST_F(PhysicsWorldTest, SetPoseOfADynamicBodyKeepsItsVelocity) {
    BodyId box = AddBox({0, 10, 0}, {0.5f, 0.5f, 0.5f}, 1);
    world.SetLinearVelocity(box, {2, 0, 0});
    Quat turned = glm::angleAxis(glm::radians(30.0f), Vec3{0, 1, 0});

    world.SetPose(box, {5, 20, 5}, turned);

    Vec3 position;
    Quat rotation;
    world.GetPose(box, position, rotation);
    EXPECT_EQ(position, Vec3(5, 20, 5));
    // A quaternion and its negative stand for the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(rotation, turned)), 1.0f, 1e-5f);
    // A dynamic body keeps its own speed when it is placed elsewhere. For a kinematic one the move
    // itself becomes the speed.
    EXPECT_EQ(world.LinearVelocity(box), Vec3(2, 0, 0));
    world.Step(kDt);
    EXPECT_NEAR(world.Position(box).x, 5 + 2 * kDt, 1e-3f);
}

TEST_F(PhysicsWorldTest, RejectsBodiesItCannotSimulate) {
    BodyDesc noShape;
    // Refused because the description has neither shape nor mass. With a mass, a body without
    // shapes is accepted, as the next test shows.
    EXPECT_THROW(world.CreateBody(noShape), std::invalid_argument);

    BodyDesc badLayer;
    badLayer.shapes.push_back(ShapeDesc::Sphere(1));
    // Layers are bits of a 32-bit mask, so 31 is the highest.
    badLayer.layer = 32;
    EXPECT_THROW(world.CreateBody(badLayer), std::invalid_argument);

    BodyDesc movingPlane;
    movingPlane.shapes.push_back(ShapeDesc::Plane({0, 1, 0}, 0));
    movingPlane.mass = 1;
    EXPECT_THROW(world.CreateBody(movingPlane), std::invalid_argument);

    BodyDesc flatBox;
    // A half extent of zero leaves the box without volume.
    flatBox.shapes.push_back(ShapeDesc::Box({1, 0, 1}));
    EXPECT_THROW(world.CreateBody(flatBox), std::invalid_argument);

    // The failed calls must leave nothing behind, neither a counted body nor a half-made one.
    EXPECT_EQ(world.BodyCount(), 0u);
}

TEST_F(PhysicsWorldTest, BodyWithoutShapesFallsAndTouchesNothing) {
    AddGround();
    BodyDesc d;
    d.position = {0, 1, 0};
    d.mass = 1;
    BodyId ghost = world.CreateBody(d);

    std::vector<ContactPair> began = StepFor(1.0f);

    // One second of free fall takes it from 1 to about -3.9, straight through the ground plane.
    EXPECT_LT(world.Position(ghost).y, -2.0f);
    EXPECT_TRUE(began.empty());
    BodyHit hit;
    // The ray passes through the body's own position. What must not happen is a hit that names
    // this body; a hit on something else would be acceptable.
    EXPECT_FALSE(world.Raycast(world.Position(ghost) + Vec3{0, 1, 0}, {0, -1, 0}, 2, kAll, hit) &&
                 hit.body == ghost);
}

TEST_F(PhysicsWorldTest, SetMassChangesTheResponseAndZeroMassMakesItStatic) {
    BodyId box = AddBox({0, 10, 0}, {0.5f, 0.5f, 0.5f}, 1);
    world.SetMass(box, 4);
    world.AddImpulse(box, {8, 0, 0});
    EXPECT_NEAR(world.LinearVelocity(box).x, 2.0f, 1e-5f);

    // The box is moving at 2 m/s at this point. Once static it must stop dead, which the exact
    // comparison below checks.
    world.SetMass(box, 0);
    Vec3 held = world.Position(box);
    StepFor(0.2f);
    EXPECT_EQ(world.Position(box), held);

    world.SetMass(box, 2);
    world.AddImpulse(box, {2, 0, 0});
    // An impulse of 2 on 2 kg gives 1 m/s. A result of 3 would mean that the speed from before the
    // static spell had come back.
    EXPECT_NEAR(world.LinearVelocity(box).x, 1.0f, 1e-5f);
    world.Step(kDt);
    // Gravity has to act again after the mass returns, and it must do so from the first step.
    EXPECT_LT(world.Position(box).y, held.y);
}

// Uses a world of its own, with no fixture, to pin the default the falling times above depend on.
TEST(PhysicsWorldDefaults, GravityPointsDown) {
    PhysicsWorld world;
    EXPECT_EQ(world.Gravity(), Vec3(0, -9.81f, 0));
}

}  // namespace
}  // namespace haul
