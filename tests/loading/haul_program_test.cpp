// The real `haul` program plays the loading phase from a script of taps and
// drags: cargo placed until the start-drive button shows, and cargo lost
// over the back of the truck.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "LoadingTestSupport.h"
#include "support/HaulRun.h"

namespace haul::loadingtest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kFramesPerDrop = 30;  // the drop, the fall, the canvas sliding back

class TempDir : public testrun::TempDir {
  public:
    TempDir() : testrun::TempDir("haul-loading") {}
};

// Runs the program headless on the real assets; returns its stdout, or
// fails the test when it does not exit with status 0.
std::string RunHaul(const TempDir& dir, uint32_t seed, int frames, std::vector<std::string> extra) {
    extra.insert(extra.begin(), "--summary");
    testrun::Outcome run =
        testrun::RunHaul(testrun::HeadlessArgs(seed, frames, dir / "prefs.json", extra), dir);
    if (!run.started) return "";
    EXPECT_TRUE(run.Succeeded()) << "status " << run.status << "\n" << run.err;
    return run.out;
}

Json Summary(const std::string& stdoutText) {
    return testrun::LastLineJson(stdoutText);
}

// The ItemsUI fields of the button of kind `id` in a scene dump.
Json ButtonInDump(const std::string& dumpPath, int id) {
    std::ifstream in(dumpPath);
    Json dump = Json::parse(in);
    for (const Json& o : dump.at("objects"))
        for (const Json& c : o.at("components"))
            if (c.at("type") == "ItemsUI" && c.at("ID") == id) {
                Json found = c;
                found["active"] = o.at("active");
                return found;
            }
    ADD_FAILURE() << "no ItemsUI " << id << " in " << dumpPath;
    return Json::object();
}

int ItemsInDump(const std::string& dumpPath) {
    std::ifstream in(dumpPath);
    Json dump = Json::parse(in);
    int n = 0;
    for (const Json& o : dump.at("objects"))
        for (const Json& c : o.at("components")) n += c.at("type") == "ItemData" ? 1 : 0;
    return n;
}

// Script lines that spawn an item by the first visible button and drag it
// from the spawn point to over `target`, letting go there. Pixels come from
// the scene's own camera.
std::string DropScript(LoadingScene& scene, int frame, const Vec3& target) {
    const Vec2 from = LoadingScene::FingerAbove(scene.manager().objSpawnPos->position());
    const Vec2 to = LoadingScene::FingerAbove(target);
    auto point = [](Vec2 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
    };
    auto line = [](int f, const std::string& event) {
        return "{\"frame\": " + std::to_string(f) + ", " + event + "}\n";
    };
    return line(frame, "\"tap\": \"ItemButton#0\"") + line(frame + 3, "\"down\": " + point(from)) +
           line(frame + 4, "\"move\": " + point(to)) + line(frame + 5, "\"up\": true");
}

class PlacingRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PlacingRun, FiveItemsOnTheBedShowTheStartDriveButton) {
    const uint32_t seed = GetParam();
    std::string script;
    {
        LoadingScene scene;
        int frame = 10;
        for (const Vec3& spot : LoadingScene::BedSpots()) {
            script += DropScript(scene, frame, spot);
            frame += kFramesPerDrop;
        }
    }
    TempDir dir;
    Json summary = Summary(RunHaul(dir, seed, 300, {"--script", dir.Write("place.jsonl", script)}));

    EXPECT_EQ(summary.at("scene"), 0);
    EXPECT_GE(summary.at("meter").get<int>(), 500);
    EXPECT_EQ(summary.at("meterText"), summary.at("meter"));
    EXPECT_EQ(summary.at("meterShown"), true);
    EXPECT_EQ(summary.at("cargo"), 5);
    EXPECT_EQ(summary.at("lost"), 0);
    EXPECT_EQ(summary.at("driveReady"), false);
    EXPECT_EQ(summary.at("errors"), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlacingRun, ::testing::Values(3u, 11u, 42u));

TEST(LosingRun, ItemDroppedOverTheBackOfTheTruckIsLostAndItsStockComesBack) {
    // A seed whose first item costs less than the load target (160), so the
    // start-drive button is never shown.
    constexpr uint32_t kSeed = 12;
    TempDir dir;
    RunHaul(dir, kSeed, 2, {"--dump", dir / "start.json"});
    const int stockAtStart = ButtonInDump(dir / "start.json", 0).at("amount").get<int>();

    std::string script;
    {
        LoadingScene scene;
        // Over the lip of the chassis behind the tailgate: a landing place,
        // but the item tips off backwards onto the ground.
        script = DropScript(scene, 10, {0, 3.2f, -2.4f});
    }
    Json summary =
        Summary(RunHaul(dir, kSeed, 300,
                        {"--script", dir.Write("lose.jsonl", script), "--dump", dir / "end.json"}));

    EXPECT_EQ(summary.at("lost"), 1);
    EXPECT_EQ(summary.at("cargo"), 0);
    EXPECT_EQ(summary.at("meter"), 0);
    EXPECT_EQ(summary.at("meterText"), 0);
    EXPECT_EQ(summary.at("meterShown"), false);
    EXPECT_EQ(summary.at("errors"), 0);
    Json button = ButtonInDump(dir / "end.json", 0);
    EXPECT_EQ(button.at("amount"), stockAtStart);
    EXPECT_EQ(button.at("active"), true);
    EXPECT_EQ(ItemsInDump(dir / "end.json"), 0) << "the lost item is still in the scene";
}

}  // namespace
}  // namespace haul::loadingtest
