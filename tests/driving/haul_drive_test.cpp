// The real `haul` program drives scene 0 from a script of touches only, with
// real physics: to the finish, into an obstacle, and off the broken end of
// the road. Each script is written by steering the same scene in-process
// with a finger that follows the road; the program then replays it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "DrivingTestSupport.h"
#include "support/HaulRun.h"

namespace haul::drivetest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr uint32_t kSeed = 7;
constexpr float kDt = 0.02f;
constexpr int kFinishWaitFrames = 130;  // the 2 s before the shop, and a little more

class TempDir : public testrun::TempDir {
  public:
    TempDir() : testrun::TempDir("haul-drive") {}
};

// Runs the program headless on the real assets with a script; the summary line.
Json RunHaul(const TempDir& dir, const std::string& script, int frames) {
    testrun::Outcome run =
        testrun::RunHaul(testrun::HeadlessArgs(kSeed, frames, dir / "prefs.json",
                                               {"--summary", "--level",
                                                std::to_string(loadingtest::kClassicLevelNumber),
                                                "--script", dir.Write("script.jsonl", script)}),
                         dir);
    if (!run.started) return Json::object();
    EXPECT_TRUE(run.Succeeded()) << "status " << run.status << "\n" << run.err;
    return run.Summary();
}

// Scene 0 in-process with the saved progress in a file of its own.
struct Drive {
    explicit Drive(const TempDir& dir) {
        Prefs::Open(dir / "inprocess-prefs.json");
        s = std::make_unique<DrivingScene>(kSeed);
    }
    bool finished() const { return s->drive()._driveEvents == DriveEvents::Idle; }
    std::unique_ptr<DrivingScene> s;
};

TEST(DriveRun, SteeringAlongTheRoadReachesTheFinishAndTheShopWithTheMeterInTheMoney) {
    TempDir dir;
    Drive d(dir);
    d.s->LoadAndStart();
    const int loaded = d.s->meter().currentAmount;
    ASSERT_GE(loaded, 500);
    ASSERT_EQ(d.s->drive()._driveEvents, DriveEvents::Driving);
    const int frames =
        d.s->SteerAlong(DrivingScene::RoadRoute("lane"), 0, 3000, [&] { return d.finished(); });
    ASSERT_TRUE(d.finished()) << "not at the end point after " << frames << " frames";
    // About 30 to 60 seconds at the full forward factor.
    EXPECT_GT(frames * kDt, 30);
    EXPECT_LT(frames * kDt, 60);
    EXPECT_FALSE(d.s->log.Contains("ForceApplied"));
    EXPECT_EQ(Prefs::GetInt("Money"), loaded);
    EXPECT_EQ(d.s->log.ErrorCount(), 0);

    Json summary = RunHaul(dir, d.s->script(), d.s->frame() + kFinishWaitFrames);
    EXPECT_EQ(summary.at("scene"), 1);
    EXPECT_EQ(summary.at("money"), loaded);
    EXPECT_EQ(summary.at("sceneLoads"), 2);
    EXPECT_EQ(summary.at("errors"), 0);
}

TEST(DriveRun, DrivingIntoTheBarrierKnocksBackThrowsTheCargoAndTheFinishPaysWhatIsAboard) {
    TempDir dir;
    Drive d(dir);
    d.s->LoadAndStart();
    const int loaded = d.s->meter().currentAmount;
    const int lostLoading = ItemData::lostCount;
    const size_t aboard = d.s->manager().allSpawnedObjectList.size();
    // Straight down the middle into the first barrier, then round it.
    d.s->SteerAlong(DrivingScene::RoadRoute("middle"), 0, 1500,
                    [&] { return d.s->drive()._driveEvents == DriveEvents::HitBack; });
    ASSERT_EQ(d.s->drive()._driveEvents, DriveEvents::HitBack);
    EXPECT_EQ(d.s->log.Count("ForceApplied+"), static_cast<int>(aboard));
    const float hitAt = d.s->truck().z;
    d.s->Frames(101);
    EXPECT_EQ(d.s->drive()._driveEvents, DriveEvents::Driving);
    EXPECT_LT(d.s->truck().z, hitAt - 5) << "pushed back against the motion";
    d.s->SteerAlong(DrivingScene::RoadRoute("lane"), 0, 3000, [&] { return d.finished(); });
    ASSERT_TRUE(d.finished());
    // Whether a thrown item clears the bed's walls is the physics' to say;
    // what is lost comes off the pay, what stays aboard is paid.
    const int delivered = d.s->meter().currentAmount;
    EXPECT_EQ(delivered<loaded, ItemData::lostCount> lostLoading);
    EXPECT_EQ(Prefs::GetInt("Money"), delivered);

    Json summary = RunHaul(dir, d.s->script(), d.s->frame() + kFinishWaitFrames);
    EXPECT_EQ(summary.at("scene"), 1);
    EXPECT_EQ(summary.at("money"), delivered);
    EXPECT_EQ(summary.at("errors"), 0);
}

TEST(DriveRun, DrivingStraightOnAtTheFirstBendFallsOffTheBrokenEndAndLoadingStartsOver) {
    TempDir dir;
    Drive d(dir);
    d.s->LoadAndStart();
    // Round the barrier, then straight on where the road bends: off the broken end.
    d.s->SteerAlong(DrivingScene::RoadRoute("straight_on"), 0, 1500,
                    [&] { return d.s->truck().y < -2; });
    EXPECT_GT(d.s->truck().z, 48) << "it left the road at the broken end";
    EXPECT_LT(std::abs(d.s->truck().x), 3);
    const int loadsBefore = Scene::BuiltCount();
    int frames = 0;
    while (Scene::BuiltCount() == loadsBefore && frames < 600) {
        d.s->Frames(1);
        ++frames;
    }
    ASSERT_EQ(Scene::BuiltCount(), loadsBefore + 1) << "no reload";
    EXPECT_EQ(d.s->engine->scene().buildIndex(), 0);
    EXPECT_EQ(d.s->meter().currentAmount, 0);
    EXPECT_FALSE(d.s->manager().driveReady);
    EXPECT_EQ(Prefs::GetInt("Money"), 0);

    Json summary = RunHaul(dir, d.s->script(), d.s->frame() + 5);
    EXPECT_EQ(summary.at("scene"), 0);
    EXPECT_EQ(summary.at("sceneLoads"), 2);
    EXPECT_EQ(summary.at("money"), 0);
    EXPECT_EQ(summary.at("meter"), 0);
    EXPECT_EQ(summary.at("cargo"), 0);
    EXPECT_EQ(summary.at("driveReady"), false);
    EXPECT_EQ(summary.at("driveState"), 0);
    EXPECT_EQ(summary.at("errors"), 0);
}

}  // namespace
}  // namespace haul::drivetest
