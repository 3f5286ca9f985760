// Scene 0 as designers set it up for the drive: what the drive's code relies
// on but does not create.
#include <gtest/gtest.h>

#include "DrivingTestSupport.h"
#include "driving/CarColDetection.h"
#include "engine/data/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace haul::drivetest {
namespace {

// Looks at the scene as loaded, before any cargo or hand-over. The addresses are compared because
// the references must lead to the very objects in this scene, not just to some object of the right
// type.
TEST(SceneZero, TheDrivingUiIsHiddenWithLeverWheelAndLabelsOnOneObject) {
    DrivingScene s;
    GameObject& canvas = *s.engine->scene().Find("DriveCanvas");
    EXPECT_FALSE(canvas.activeSelf());
    ASSERT_NE(canvas.GetComponent<GearContoller>(), nullptr);
    ASSERT_NE(canvas.GetComponent<MoveSwipe>(), nullptr);
    EXPECT_EQ(&*s.drive().driveCanvas, &canvas);
    GearContoller& lever = s.lever();
    EXPECT_EQ(&*lever._manager, &s.drive());
    EXPECT_EQ(lever.Direksion->gameObject().name(), "SteeringWheel");
    ASSERT_EQ(lever.GearPos.size(), 2u);
    ASSERT_EQ(lever.gearNames.size(), 2u);
    for (auto& label : lever.gearNames) EXPECT_TRUE(label->sprite);
    // The knob starts in the forward slot.
    EXPECT_NEAR(glm::distance(lever.realGear->position(), lever.GearPos[1]->position()), 0, 1e-4f);
    GameObject* button = s.engine->scene().Find("GearLever");
    ASSERT_NE(button, nullptr);
    const BindingList& clicks = button->GetComponent<Button>()->onClick;
    // Exactly one binding, so that one tap asks for one shift.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].target.Get(), &lever);
    EXPECT_EQ(clicks[0].method->name, "ChangeGear");
    EXPECT_GT(s.swipe().Sensivity, 0);
    EXPECT_GT(s.swipe().X_clamp, 0);
}

TEST(SceneZero, ATapOnTheLeverDuringTheDriveShiftsIntoReverse) {
    DrivingScene s;
    s.LoadAndStart();
    ASSERT_EQ(s.drive()._driveEvents, DriveEvents::Driving);
    s.TapRecorded("GearLever");
    EXPECT_TRUE(s.lever().changing());
    // Lets the lever finish its move before its position is read; the factor is sampled only after
    // that, so the five frames that follow show the ramp in reverse alone.
    s.Frames(30);
    EXPECT_EQ(s.lever().position(), 0);
    const float factor = s.drive().forceMultiply;
    s.Frames(5);
    EXPECT_LT(s.drive().forceMultiply, factor) << "reverse ramps the factor down";
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

TEST(SceneZero, AFingerHeldOnTheLeverHoldsTheSteeringUntilItLifts) {
    DrivingScene s;
    s.LoadAndStart();
    s.swipe().SumValue = 4;
    s.Frames(1);  // the next drag counts from here
    // Read after the frame, since that frame may already have moved the value from 4 towards the
    // centre.
    const float held = s.swipe().SumValue;
    const Vec2 lever = *FindUiCenter(*s.engine, "GearLever");
    s.Down(lever);
    s.Frames(15);
    // Left alone, the value drops by more than 0.3 in three frames, as the end of the test shows.
    // At that rate 15 frames would lose over 1.5, so staying within 0.21 means the press is
    // holding it.
    EXPECT_NEAR(s.swipe().SumValue, held, 0.21f) << "a held press counts wherever it is";
    const float whileHeld = s.swipe().SumValue;
    EXPECT_FALSE(s.lever().changing()) << "the lever moves on the release";
    s.Up();
    s.Frames(3);
    EXPECT_TRUE(s.lever().changing());
    EXPECT_LT(s.swipe().SumValue, whileHeld - 0.3f) << "back on its way to the centre";
}

TEST(SceneZero, TheTruckCarriesTheContactsAndThePointsBehindIt) {
    DrivingScene s;
    Transform& truck = s.drive().rb->transform();
    // The loading side's truck must be the one the drive moves: the hand-over ties the cargo to
    // it, and cargo tied to another object would be left behind.
    EXPECT_EQ(&truck, &*s.manager().araba);
    EXPECT_NE(truck.gameObject().GetComponent<CarColDetection>(), nullptr);
    // The travel direction is level: the point behind sits at the truck's height.
    Transform& behind = *s.drive().camPlace;
    EXPECT_EQ(behind.parent(), &truck);
    EXPECT_FLOAT_EQ(behind.localPosition().y, 0);
    EXPECT_LT(behind.localPosition().z, 0);
    Transform& cam = *s.manager().camDrivePos;
    EXPECT_EQ(cam.parent(), &truck);
    EXPECT_GT(cam.localPosition().y, 2);
    EXPECT_LT(cam.localPosition().z, 0);
    EXPECT_TRUE(s.drive().realCar->IsChildOf(&truck));
    EXPECT_TRUE(s.drive().destroyingPlane);
    EXPECT_EQ(s.drive().endPoint->gameObject().name(), "EndPoint");
    EXPECT_EQ(&*s.manager()._driveManager, &s.drive());
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(s.drive().particles.empty());
    for (auto& effect : s.drive().particles) EXPECT_FALSE(effect->activeSelf());
}

TEST(SceneZero, TheRoadRunsStraightAheadOfTheTruckForTwentyUnitsAndIsRespawnGround) {
    DrivingScene s;
    // 38 rows of three rays, across the width the truck uses, each starting half a unit above the
    // road and reaching 1.5 below it. The assertion on the hit has to stop the test, because the
    // next line follows `hit.gameObject`.
    for (float z = 3; z <= 40; z += 1)
        for (float x : {-3.0f, 0.0f, 3.0f}) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({x, 0.5f, z}, {0, -1, 0}, hit, 2)) << x << ", " << z;
            EXPECT_EQ(hit.gameObject->tag(), "Respawn") << x << ", " << z;
            EXPECT_NEAR(hit.point.y, 0, 0.01f);
        }
    // The end point is far down the road, and beside the road is water.
    EXPECT_GT(glm::distance(s.drive().endPoint->position(), s.truck()), 100);
    RaycastHit hit;
    // Nothing solid down to 9.5 below the road here, so a truck that leaves the side has no ground
    // to land on.
    EXPECT_FALSE(Physics::Raycast({8, 0.5f, 30}, {0, -1, 0}, hit, 10));
}

// A knock-back needs both halves: the exact tag and a collider to touch. A tagged object without a
// collider would be driven straight through.
TEST(SceneZero, ObstaclesAreSolidAndTagged) {
    DrivingScene s;
    int obstacles = 0;
    for (const auto& o : s.engine->scene().objects()) {
        if (!o->CompareTag("Obstacle")) continue;
        ++obstacles;
        EXPECT_NE(o->GetComponent<Collider>(), nullptr) << o->Path();
    }
    // Keeps the loop from passing because no object carried the tag.
    EXPECT_GE(obstacles, 6);
}

}  // namespace
}  // namespace haul::drivetest
