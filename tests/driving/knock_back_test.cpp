// Obstacle contacts: the knock-back, its cargo throw and its log lines; and
// the hand-over from loading that starts the drive.
#include <gtest/gtest.h>

#include <cmath>

#include "RigTestSupport.h"
#include "engine/core/Runtime.h"

namespace haul::drivetest {
namespace {

// With a yaw of 115.77 degrees the forward direction is (sin, 0, cos) = (0.90, 0, -0.43), and
// times 3.22 that gives the (2.9, 0.0, -1.4) in the log. An unturned truck would only ever show a
// push along z, so the turn is what proves the throw follows the truck.
TEST(KnockBack, ThrowsEachCargoItemAlongTheTravelDirectionWithOneLogLineEach) {
    Rig rig;
    rig.DriveWithoutControls(true);
    // Turned so that the push is (2.9, 0, -1.4) at a factor of 3.22.
    rig.truck().SetLocalEulerAngles({0, 115.77f, 0});
    GameObject* a = rig.AddCargo("A", {0, 3, 0});
    GameObject* b = rig.AddCargo("B", {0, 5, 0});
    rig.Frames(1);
    rig.Steer(3.22f, 0);
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::HitBack);
    EXPECT_EQ(rig.log.Count("ForceApplied+(2.9, 0.0, -1.4)"), 2);
    // The bare prefix counts pushes of any direction: two here as well means no item was thrown a
    // second time or another way.
    EXPECT_EQ(rig.log.Count("ForceApplied+"), 2);
    // Impulse p × 20 on a mass of 1: the velocity jumps by 20 p at once.
    for (GameObject* item : {a, b}) {
        Vec3 v = item->GetComponent<Rigidbody>()->velocity();
        EXPECT_NEAR(v.x, 58.0f, 0.5f);
        EXPECT_NEAR(v.z, -28.0f, 0.5f);
    }
}

// Each step first lowers the timer by the frame time, then moves the truck back by factor × timer
// × frame time. Summed while the timer runs from 2 to 0 that is factor × 2²/2, so 3.5 gives about
// 7 units; in 0.02 s steps the sum is 6.93, inside the tolerance of 0.1.
TEST(KnockBack, PushesTheTruckBackAboutTwiceTheFactorAndTheLastFrameOnlyResetsTheTimer) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(3.5f, 0);
    rig.drive().StartHitBack();
    EXPECT_FLOAT_EQ(rig.drive().hitBackSecondsLeft(), 2.0f) << "lowered only by the step";
    const float z0 = rig.truck().position().z;
    int frames = 0;
    float lastZ = z0;
    while (rig.drive()._driveEvents == DriveEvents::HitBack && frames < 200) {
        // Read before the frame runs, so after the loop this is where the truck stood just ahead
        // of the resetting frame. That frame must not move it at all, hence the exact comparison
        // below.
        lastZ = rig.truck().position().z;
        rig.Frames(1);
        ++frames;
    }
    ASSERT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
    EXPECT_FLOAT_EQ(rig.drive().hitBackSecondsLeft(), 2.0f);
    EXPECT_EQ(rig.truck().position().z, lastZ) << "the resetting frame moves nothing";
    // 100 steps of 0.02 s use up the 2 s and one more frame resets; the range leaves a frame
    // either way for rounding in the repeated subtraction.
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 102);
    EXPECT_NEAR(z0 - rig.truck().position().z, 7.0f, 0.1f);
    EXPECT_NEAR(rig.yaw(), 0, 1e-4f) << "no turning during a knock-back";
}

// After 66 steps the timer is at 0.02 and the next takes it to -0.01. The move is scaled by the
// timer, so the negative value turns the push round: 3.5 × 0.01 × 0.03 = 0.00105 forward.
TEST(KnockBack, TheLastCountingFrameMovesTheTruckSlightlyAlongItsMotion) {
    // 0.03 s frames: the 67th step takes the timer to -0.01 before its move.
    Rig rig("", 0.03f);
    rig.DriveWithoutControls(true);
    rig.Steer(3.5f, 0);
    rig.drive().StartHitBack();
    float before = rig.truck().position().z;
    float lastStep = 0;
    // Stops on the step that takes the timer to zero or below, before the next frame sets it back
    // to 2; `before` is read anew each pass so that `lastStep` covers that one frame alone.
    while (rig.drive().hitBackSecondsLeft() > 0) {
        before = rig.truck().position().z;
        rig.Frames(1);
        lastStep = rig.truck().position().z - before;
    }
    ASSERT_LT(rig.drive().hitBackSecondsLeft(), 0);
    EXPECT_GT(lastStep, 0) << "forward, with the motion";
    EXPECT_NEAR(lastStep, 3.5f * 0.01f * 0.03f, 2e-4f);
}

// The finish state lasts until the next step handles it and leaves Idle, so one frame must run
// before the contact; without it the contact would replace the finish, as a later test shows.
TEST(KnockBack, AContactInTheWaitAfterTheFinishKnocksBackAndTheShopStillComesOnTime) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(3.5f, 0);
    rig.drive()._driveEvents = DriveEvents::Finish;
    rig.Frames(1);
    ASSERT_EQ(rig.drive()._driveEvents, DriveEvents::Idle) << "the finish has run";
    const float z = rig.truck().position().z;
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::HitBack);
    rig.Frames(20);
    EXPECT_LT(rig.truck().position().z, z - 1) << "pushed back from where it rested";
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::HitBack);
    // The wait is not put off by it: the shop comes two seconds after the finish.
    int frames = 21;
    while (rig.engine->scene().buildIndex() == 0 && frames < 150) {
        rig.Frames(1);
        ++frames;
    }
    EXPECT_EQ(rig.engine->scene().buildIndex(), 1);
    EXPECT_NEAR(frames, 101, 2);
}

// A contact counts only while the timer is still full. The one frame in between has lowered it
// below 2, so the second call must neither log nor throw.
TEST(KnockBack, ASecondContactWhileCountingDownChangesNothing) {
    Rig rig;
    rig.DriveWithoutControls(true);
    GameObject* item = rig.AddCargo("A", {0, 3, 0});
    rig.Frames(1);
    rig.Steer(3.5f, 0);
    rig.drive().StartHitBack();
    rig.Frames(1);
    ASSERT_LT(rig.drive().hitBackSecondsLeft(), 2.0f);
    // Taken right before the second contact, with no frame in between, so the exact comparison
    // sees only what that call does.
    const Vec3 v = item->GetComponent<Rigidbody>()->velocity();
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.log.Count("ForceApplied+"), 1);
    EXPECT_EQ(item->GetComponent<Rigidbody>()->velocity(), v);
    EXPECT_EQ(rig.log.ErrorCount(), 0);
}

// The state is already HitBack at the second call, yet it throws again: the timer is lowered only
// by a step, and none has run. The state alone therefore does not block a repeat.
TEST(KnockBack, TwoContactsBeforeTheNextFrameBothThrow) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.AddCargo("A", {0, 3, 0});
    rig.Frames(1);
    rig.Steer(3.5f, 0);
    rig.drive().StartHitBack();
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.log.Count("ForceApplied+(0.0, 0.0, 3.5)"), 2);
}

TEST(KnockBack, WithNoCargoAContactStillKnocksBackAndLogsNothing) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(3.5f, 0);
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::HitBack);
    EXPECT_FALSE(rig.log.Contains("ForceApplied"));
    EXPECT_EQ(rig.log.ErrorCount(), 0);
}

TEST(KnockBack, AContactBeforeTheFinishStepReplacesTheFinish) {
    Rig rig;
    rig.drive()._driveEvents = DriveEvents::Finish;
    rig.drive().StartHitBack();
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::HitBack);
    rig.Frames(1);
    EXPECT_EQ(Prefs::GetInt("Money"), 0) << "no finish ran";
}

// The tag also serves as the test's name, so it must be unique among the cases and fit for a gtest
// name. "obstacle" in lower case is there to show that the match is case-sensitive.
struct ContactCase {
    const char* tag;
    bool knocksBack;
};

class ObstacleContact : public ::testing::TestWithParam<ContactCase> {};

// A real contact of the moving truck's collider with a block ahead.
TEST_P(ObstacleContact, OnlyTheObstacleTagStartsAKnockBack) {
    Rig rig;
    rig.Block("Block", GetParam().tag, {0, 1, 8});
    rig.DriveWithoutControls(false);
    rig.Steer(3.5f, 0);
    bool knocked = false;
    for (int i = 0; i < 150 && !knocked; ++i) {
        // Set again before each frame so that the truck keeps its pace whatever a step does to the
        // factor. The cases that expect no knock-back run all 150 frames.
        rig.drive().forceMultiply = 3.5f;
        rig.Frames(1);
        knocked = rig.drive()._driveEvents == DriveEvents::HitBack;
    }
    EXPECT_EQ(knocked, GetParam().knocksBack);
}

INSTANTIATE_TEST_SUITE_P(
    Drive, ObstacleContact,
    ::testing::Values(ContactCase{"Obstacle", true}, ContactCase{"obstacle", false},
                      ContactCase{"Respawn", false}, ContactCase{"Untagged", false}),
    [](const ::testing::TestParamInfo<ContactCase>& p) { return std::string(p.param.tag); });

TEST(HandOver, TiesTheCargoHidesTheLoadingUiAndStartsTheDriveAfterTheGlide) {
    Rig rig;
    GameObject* item = rig.AddCargo("A", {0.3f, 2, -0.5f});
    rig.Find("StartDriveButton")->SetActive(true);
    rig.Frames(1);
    // The world position before the hand-over: tying the item to the truck must change its parent
    // without moving it.
    const Vec3 itemAt = item->transform().position();
    rig.manager().StartDrivingGame();
    EXPECT_EQ(item->transform().parent(), &rig.truck());
    EXPECT_NEAR(glm::distance(item->transform().position(), itemAt), 0, 1e-4f);
    EXPECT_FALSE(rig.Find("StartDriveButton")->activeSelf());
    EXPECT_TRUE(rig.manager().driveReady);
    EXPECT_FALSE(rig.Find("SelectionUI")->activeSelf());
    EXPECT_FALSE(rig.Find("UpperUI")->activeSelf());

    Transform& cam = *rig.manager().mainCam;
    Transform& drivePos = *rig.manager().camDrivePos;
    // About 1 s of glide, then the action on the frame after the final pose.
    int frames = 0;
    // The camera's new parent is the sign that the closing action has run. Until then the drive
    // must stay Idle, which is checked before each frame; the same action starts the drive.
    while (cam.parent() != &drivePos && frames < 60) {
        EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Idle);
        rig.Frames(1);
        ++frames;
    }
    // One second at 0.02 s is 50 frames, plus one for the action, with a frame to spare for
    // rounding.
    EXPECT_GE(frames, 51);
    EXPECT_LE(frames, 52);
    EXPECT_EQ(cam.parent(), &drivePos);
    EXPECT_NEAR(glm::distance(cam.position(), drivePos.position()), 0, 1e-3f);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
    EXPECT_FALSE(rig.body().isKinematic());
    EXPECT_EQ(rig.log.ErrorCount(), 0);
}

// `destroyed` is the name of the scene object removed in mid-glide. `cameraParented` says whether
// the action gets as far as tying the camera before it fails: it does so before it touches the
// drive manager, so losing only the latter still leaves the camera tied.
struct GoneCase {
    const char* what;
    const char* destroyed;
    bool cameraParented;
    const char* message;
};

class HandOverTargetGone : public ::testing::TestWithParam<GoneCase> {};

// The action holds references: what went during the glide fails as the
// engine's null reference (logged), never as a stale pointer.
TEST_P(HandOverTargetGone, FailsAsANullReferenceAndTheDriveDoesNotStart) {
    Rig rig;
    rig.manager().StartDrivingGame();
    // 20 frames are well inside the glide of about 50; the 40 after the removal carry the run past
    // the frame on which the action is due.
    rig.Frames(20);
    Destroy(rig.Find(GetParam().destroyed));
    rig.Frames(40);
    // The helpers' writes and then the action fail, each logged as a null reference.
    EXPECT_GE(rig.log.Count("reference to"), 1);
    // Equal counts mean that no error of another kind was logged.
    EXPECT_EQ(rig.log.Count("reference to"), rig.log.ErrorCount());
    EXPECT_TRUE(rig.log.Contains(GetParam().message));
    EXPECT_EQ(rig.Find("TovikMove"), nullptr);
    EXPECT_EQ(rig.Find("TovikRotate"), nullptr);
    // The handle is null when the drive's own object was the one destroyed, so the state can be
    // checked only in the camera case.
    if (DriveManager* d = DriveManager::handle.Get()) {
        EXPECT_EQ(d->_driveEvents, DriveEvents::Idle);
    }
    // With the camera destroyed `mainCam` has nothing to follow, so its parent is looked at only
    // where the camera survived.
    if (GetParam().cameraParented) {
        EXPECT_EQ(rig.manager().mainCam->parent(), &*rig.manager().camDrivePos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drive, HandOverTargetGone,
    ::testing::Values(GoneCase{"camera", "Main Camera", false,
                               "reference to Transform whose object was destroyed"},
                      GoneCase{"drive_manager", "Drive", true,
                               "reference to DriveManager whose object was destroyed"}),
    [](const ::testing::TestParamInfo<GoneCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace haul::drivetest
