// The drive state machine on the rig: the speed ramp, the driving step, the
// finish and the fall check, the knock-back and its cargo throw.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "RigTestSupport.h"
#include "engine/core/DataError.h"
#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "support/HaulRun.h"

namespace haul::drivetest {
namespace {

// Puts the drive manager into a chosen state, runs whole frames and checks the effect on the
// truck, the saved money and the loaded scene. Driving moves the truck and switches to Finish near
// the end point; the next frame saves the money, drops to Idle and starts the wait before scene 1,
// while a truck that falls too low reloads scene 0. Tests that fix the speed factor keep the
// controls off, since a running lever would ramp it. The rig's accessors look their objects up per
// call, so after a reload they reach the new scene.
struct RampCase {
    const char* what;
    float start;
    bool increasing;
    float afterOne, afterTwo;
};

class SpeedRamp : public ::testing::TestWithParam<RampCase> {};

// The limit is tested before the step, not after it: 3.45 steps to 3.55, and only the next call
// finds it past 3.5 and sets it back. A start far outside, such as 9, is therefore brought to the
// limit by the first call. The steering is stored as given on both calls.
TEST_P(SpeedRamp, StepsFivePerSecondAndSnapsBackAtTheLimitOnTheNextCall) {
    Rig rig;
    const RampCase& c = GetParam();
    DriveManager& d = rig.drive();
    d.forceMultiply = c.start;
    d.IncreaseOrDecreaseGearSpeed(c.increasing, 1.5f);
    EXPECT_NEAR(d.forceMultiply, c.afterOne, 1e-5f);
    EXPECT_FLOAT_EQ(d.steering(), 1.5f);
    d.IncreaseOrDecreaseGearSpeed(c.increasing, -2.5f);
    EXPECT_NEAR(d.forceMultiply, c.afterTwo, 1e-5f);
    EXPECT_FLOAT_EQ(d.steering(), -2.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Drive, SpeedRamp,
    ::testing::Values(RampCase{"past the forward limit", 3.45f, true, 3.55f, 3.5f},
                      RampCase{"past the reverse limit", -1.95f, false, -2.05f, -2.0f},
                      RampCase{"from rest", 0, true, 0.1f, 0.2f},
                      RampCase{"braking from forward", 3.5f, false, 3.4f, 3.3f},
                      RampCase{"scene value beyond forward", 9, true, 3.5f, 3.5f},
                      RampCase{"scene value beyond reverse", -7, false, -2.0f, -2.0f}),
    [](const ::testing::TestParamInfo<RampCase>& p) {
        std::string n = p.param.what;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // spaces of the description are replaced.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// One frame's expected movement for a fixed factor and steering. The tilt is an angle that holds
// while driving, not a sum over frames: steering × factor / 30, so 5 and 2 give a third of a
// degree.
struct StepCase {
    const char* what;
    float factor;
    float steering;
    float metresPerFrame;  // along +z
    float degreesPerFrame;
    float tilt;
};

class DrivingStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(DrivingStep, MovesTurnsAndTiltsByFactorAndSteering) {
    const StepCase& c = GetParam();
    Rig rig;
    // Kinematic, so gravity and contacts add nothing and the measured movement is the driving
    // step's own.
    rig.DriveWithoutControls(true);
    rig.Steer(c.factor, c.steering);
    const Vec3 start = rig.truck().position();
    constexpr int kFrames = 10;
    rig.Frames(kFrames);
    const Vec3 end = rig.truck().position();
    // The tolerance covers the slight curve of the path: 10 frames at 0.2 degrees turn the truck
    // by 2 degrees, so not quite the whole 0.4 lies along z.
    EXPECT_NEAR(end.z - start.z, c.metresPerFrame * kFrames, 0.02f);
    EXPECT_NEAR(end.y, start.y, 1e-4f);
    // Angles are read as 0 to 360, so the reverse case's -2 degrees arrives as 358 and is folded
    // back before comparing.
    float yaw = rig.yaw() > 180 ? rig.yaw() - 360 : rig.yaw();
    EXPECT_NEAR(yaw, c.degreesPerFrame * kFrames, 1e-3f);
    float tilt = rig.drive().realCar->localEulerAngles().x;
    EXPECT_NEAR(tilt > 180 ? tilt - 360 : tilt, c.tilt, 1e-3f);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
}

INSTANTIATE_TEST_SUITE_P(
    Drive, DrivingStep,
    ::testing::Values(
        // 0.02 s frames: factor × 0.02 metres, steering × factor × 0.02 degrees.
        StepCase{"forward", 2, 5, 0.04f, 0.2f, 5 * 2 / 30.0f},
        StepCase{"reverse turns the other way", -2, 5, -0.04f, -0.2f, -5 * 2 / 30.0f},
        StepCase{"factor zero moves turns and tilts nothing", 0, 5, 0, 0, 0},
        StepCase{"straight ahead", 3.5f, 0, 0.07f, 0, 0}),
    [](const ::testing::TestParamInfo<StepCase>& p) {
        std::string n = p.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(TravelDirection, IsLaidFlatAfterNormalisingSoAHighPointBehindSlowsTheTruck) {
    Rig rig;
    rig.DriveWithoutControls(true);
    // The point behind 6 back and 6 up: the unit vector is (0, -0.707, 0.707),
    // flattened to a length of 0.707, not normalised again.
    rig.drive().camPlace->SetLocalPosition({0, 6, -6});
    Vec3 d = rig.drive().TravelDirection();
    EXPECT_NEAR(d.y, 0, 1e-6f);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-4f);
    rig.Steer(3.5f, 0);
    const float z0 = rig.truck().position().z;
    rig.Frames(10);
    // Full speed would give 0.07 × 10 = 0.7; the shortened direction leaves about 0.495.
    EXPECT_NEAR(rig.truck().position().z - z0, 0.07f * 10 * std::sqrt(0.5f), 1e-3f);
}

// The comparison is strict: from z 56 the distance to the end point is exactly 4 and the drive
// goes on, from 56.01 it is 3.99 and the drive finishes. Factor zero keeps the truck where the
// test puts it.
TEST(Finish, ExactlyFourUnitsAwayDoesNotFinishAndJustInsideDoes) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(0, 0);
    rig.truck().SetPosition({0, 0, 56});  // the end point is at (0, 0, 60)
    rig.Frames(3);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
    rig.truck().SetPosition({0, 0, 56.01f});
    rig.Frames(1);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Finish);
}

TEST(Finish, RaisesMoneyOnceByTheTrueTotalThenLoadsSceneOneAboutTwoSecondsLater) {
    Rig rig;
    Prefs::SetInt("Money", 120);
    rig.meter().currentAmount = 650;
    rig.DriveWithoutControls(true);
    rig.Steer(0, 0);
    rig.truck().SetPosition({0, 0, 57});
    rig.Frames(1);  // the driving step finds the end point
    ASSERT_EQ(rig.drive()._driveEvents, DriveEvents::Finish);
    EXPECT_EQ(Prefs::GetInt("Money"), 120) << "the finish runs on the next frame";
    rig.Frames(1);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Idle);
    EXPECT_EQ(Prefs::GetInt("Money"), 770);
    EXPECT_TRUE(rig.Find("Effect0")->activeSelf());
    EXPECT_TRUE(rig.Find("Effect1")->activeSelf());
    ASSERT_NE(rig.Find("TovikCountDown"), nullptr);
    // Written through the store's commit: a fresh read of the file agrees.
    EXPECT_EQ(PrefsStore(rig.prefsPath()).GetInt("Money"), 770);

    // The wait is counted in frames: 100 to 103 frames of 0.02 s are 2.0 to 2.06 s. The cap of 200
    // stops the loop if the scene never changes.
    int frames = 0;
    while (rig.engine->scene().buildIndex() == 0 && frames < 200) {
        rig.Frames(1);
        ++frames;
    }
    EXPECT_EQ(rig.engine->scene().buildIndex(), 1);
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 103);
    EXPECT_EQ(Prefs::GetInt("Money"), 770) << "raised once";
    EXPECT_EQ(rig.log.ErrorCount(), 0);
}

// The sum would be 590 past the largest int, so both the live value and the saved file must hold
// INT_MAX.
TEST(Finish, TheSumSaturatesAtTheLargestIntInsteadOfWrapping) {
    Rig rig;
    Prefs::SetInt("Money", INT_MAX - 100);
    rig.meter().currentAmount = 690;
    // Setting the state directly skips the driving step, so a single frame runs the finish.
    rig.drive()._driveEvents = DriveEvents::Finish;
    rig.Frames(1);
    EXPECT_EQ(Prefs::GetInt("Money"), INT_MAX);
    EXPECT_EQ(PrefsStore(rig.prefsPath()).GetInt("Money"), INT_MAX);
}

TEST(Finish, AnEmptyEffectListFinishesNormally) {
    Rig rig;
    rig.drive().particles.clear();
    rig.meter().currentAmount = 500;
    rig.drive()._driveEvents = DriveEvents::Finish;
    rig.Frames(1);
    // The rig starts with an empty store, so the total is the meter's 500 alone.
    EXPECT_EQ(Prefs::GetInt("Money"), 500);
    EXPECT_EQ(rig.log.ErrorCount(), 0);
}

// The limit itself does not count as a fall; the truck must be below -15. The kinematic body keeps
// gravity from pulling it past the limit during the two frames.
TEST(FallCheck, YExactlyMinusFifteenStaysAndJustBelowReloadsSceneZero) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(0, 0);
    // Scene 0 replaces scene 0, so the build index cannot show a reload. The count of built scenes
    // can, and it is compared with its value here rather than with a fixed number.
    const int loads = Scene::BuiltCount();
    rig.truck().SetPosition({0, -15, 0});
    rig.Frames(2);
    EXPECT_EQ(Scene::BuiltCount(), loads);
    rig.truck().SetPosition({0, -15.01f, 0});
    rig.Frames(1);
    EXPECT_EQ(Scene::BuiltCount(), loads + 1);
    EXPECT_EQ(rig.engine->scene().buildIndex(), 0);
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Idle) << "a new drive, from loading";
}

// The fall check still runs in Idle, the state the finish leaves behind during its wait. The money
// was saved when the finish ran, so the reload does not take it back.
TEST(FallCheck, AFallDuringTheFinishWaitReloadsSceneZeroWithTheMoneyAlreadyRaised) {
    Rig rig;
    rig.meter().currentAmount = 540;
    rig.drive()._driveEvents = DriveEvents::Finish;
    rig.Frames(1);
    ASSERT_EQ(Prefs::GetInt("Money"), 540);
    // 0.4 s, well inside the wait of about 2 s.
    rig.Frames(20);
    rig.truck().SetPosition({0, -20, 0});
    rig.Frames(1);
    EXPECT_EQ(rig.engine->scene().buildIndex(), 0);
    EXPECT_EQ(rig.Find("TovikCountDown"), nullptr) << "the wait went with the old scene";
    // 3 s, longer than the whole wait, so a wait that had outlived its scene would have loaded
    // scene 1 by now.
    rig.Frames(150);
    EXPECT_EQ(rig.engine->scene().buildIndex(), 0) << "scene 1 never loads";
    EXPECT_EQ(Prefs::GetInt("Money"), 540);
}

// The rig's assets with the drive manager's entry in the scene given `extra` fields.
std::string RigWithDriveFields(const testrun::TempDir& dir, const std::string& extra) {
    namespace fs = std::filesystem;
    // The edit is made on a copy, so the fixture the other tests load stays as it is.
    const std::string copy = dir / "assets";
    fs::copy(std::string(HAUL_TEST_FIXTURES) + "/assets", copy, fs::copy_options::recursive);
    const std::string scene = copy + "/scenes/drive_rig.json";
    std::string text = testrun::ReadFile(scene);
    // Must match the scene file's spelling and spacing exactly. If it is not found, replace throws
    // out_of_range instead of leaving the scene unedited. The comma is added after `extra`, so
    // callers pass fields without a trailing one.
    const std::string type = "\"type\": \"DriveManager\",";
    text.replace(text.find(type), type.size(), type + " " + extra + ",");
    dir.Write("assets/scenes/drive_rig.json", text);
    return copy;
}

TEST(DriveStates, TheStartingStateIsSceneData) {
    testrun::TempDir dir;
    Rig rig(RigWithDriveFields(dir, "\"_driveEvents\": 1, \"forceMultiply\": 3.5"));
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
    const float z = rig.truck().position().z;
    rig.Frames(10);
    // 3.5 × 0.02 × 10 frames is 0.7, so 0.5 leaves a margin.
    EXPECT_GT(rig.truck().position().z, z + 0.5f) << "driving from the first frame";
}

TEST(DriveStates, AStartingStateOutsideTheStatesIsRefusedNamingTheField) {
    testrun::TempDir dir;
    // The scene is loaded inside Rig's constructor, so the refusal arrives as an exception from
    // there and the ADD_FAILURE line is reached only if the value was accepted.
    try {
        Rig rig(RigWithDriveFields(dir, "\"_driveEvents\": 4"));
        ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("DriveManager._driveEvents"), std::string::npos)
            << e.what();
    }
}

TEST(DriveStates, AValueOutsideTheStatesFailsAsArgumentOutOfRangeEveryFrame) {
    Rig rig;
    // Assigned at run time, so the check made while loading scene data does not see it. The
    // failing step leaves the state unchanged, hence one error for each of the two frames.
    rig.drive()._driveEvents = static_cast<DriveEvents>(7);
    rig.Frames(2);
    EXPECT_EQ(rig.log.ErrorCount(), 2);
    EXPECT_EQ(rig.log.Count("no drive state 7"), 2);
}

// An error ends that frame's step and is logged without stopping the engine. Since the move comes
// before the end point is used, the truck still advances 1 × 0.02 × 3 = 0.06 in three frames.
TEST(DriveStates, AnEmptyReferenceFailsThatStepAndTheNextFrameRunsNormally) {
    Rig rig;
    rig.DriveWithoutControls(true);
    rig.Steer(1, 0);
    rig.drive().endPoint = nullptr;
    const float z0 = rig.truck().position().z;
    rig.Frames(3);
    EXPECT_EQ(rig.log.ErrorCount(), 3);
    EXPECT_TRUE(rig.log.Contains("reference to Transform is none"));
    // The move before the finish test still happened each frame.
    EXPECT_NEAR(rig.truck().position().z - z0, 0.06f, 1e-4f);
}

TEST(StartDrive, HidesThePlaneShowsTheControlsAndHandsTheTruckToPhysics) {
    Rig rig;
    ASSERT_TRUE(rig.body().isKinematic());
    rig.drive().StartDrive();
    EXPECT_FALSE(rig.Find("DestroyingPlane")->activeSelf());
    EXPECT_EQ(rig.drive()._driveEvents, DriveEvents::Driving);
    EXPECT_TRUE(rig.canvas().activeSelf());
    EXPECT_FALSE(rig.body().isKinematic());
    // The lever ramps the factor from the first frame of the drive.
    rig.Frames(5);
    EXPECT_NEAR(rig.drive().forceMultiply, 0.5f, 1e-4f);
    // Five ramped frames add up to 0.02 × (0.1 + 0.2 + 0.3 + 0.4 + 0.5) = 0.03, or 0.02 if the
    // truck moves before the lever's step in each frame; the bound lies below both.
    EXPECT_GT(rig.truck().position().z, 0.015f);
}

}  // namespace
}  // namespace haul::drivetest
