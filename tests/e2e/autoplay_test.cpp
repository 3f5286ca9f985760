// The bot plays whole runs through the player's input path: loading, the
// drive, the shop. Each run has its own saved progress, so runs start alike.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/HaulRun.h"

namespace haul::e2e {
namespace {

namespace fs = std::filesystem;
using namespace testrun;

using Json = nlohmann::json;

Outcome Autoplay(const TempDir& dir, const std::string& tag, std::vector<std::string> extra,
                 const std::string& assets = HAUL_TEST_ASSETS) {
    std::vector<std::string> args = {"--headless", "--autoplay", "--dt",
                                     "0.02",       "--summary",  "--assets",
                                     assets,       "--prefs",    dir / (tag + "/prefs.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunHaul(args, dir, Tagged(tag));
}

TEST(Autoplay, RunsReachTheShopWithMoneyAndBuy) {
    TempDir dir;
    for (const char* seed : {"1", "7", "16"}) {
        SCOPED_TRACE(seed);
        Outcome run = Autoplay(dir, std::string("seed") + seed, {"--seed", seed});
        ASSERT_TRUE(run.exited && run.status == 0) << run.err;
        Json s = run.Summary();
        ASSERT_TRUE(s.is_object()) << run.out;
        EXPECT_EQ(s["errors"], 0);
        const Json& a = s["autoplay"];
        ASSERT_EQ(a["runs"], 1) << run.out;
        const Json& r = a["results"][0];
        EXPECT_EQ(r["outcome"], "shop") << run.out;
        EXPECT_GE(r["loaded"].get<int>(), 500);
        EXPECT_GT(r["earned"].get<int>(), 0);
        EXPECT_GE(r["bought"].get<int>(), 1);
        // What it earned less what it spent is what is saved.
        EXPECT_EQ(s["upg"], r["bought"]);
        EXPECT_LT(s["money"].get<int>(), r["earned"].get<int>());
        // It stops on its own once its run is over, back in a fresh scene 0.
        EXPECT_EQ(s["scene"], 0);
    }
}

TEST(Autoplay, RunsInOneProcessEndAlike) {
    TempDir dir;
    // Each finish moves on a level: levels 1 to 4 are one road here, so that
    // what is left at each run's end can be compared.
    std::string assets = dir / "runs";
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    for (const char* level : {"02", "03", "04"})
        fs::copy_file(assets + "/levels/01.json", assets + "/levels/" + level + ".json",
                      fs::copy_options::overwrite_existing);
    Outcome run = Autoplay(dir, "runs", {"--seed", "3", "--runs", "3"}, assets);
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    Json s = run.Summary();
    const Json& results = s["autoplay"]["results"];
    ASSERT_EQ(results.size(), 3u) << run.out;
    for (const Json& r : results) {
        EXPECT_EQ(r["outcome"], "shop");
        EXPECT_EQ(r["objects"], results[0]["objects"]);
        EXPECT_EQ(r["routines"], 0);
    }
    EXPECT_EQ(s["errors"], 0);
}

// Scene 0 rewritten in a copy of the assets.
// A copy of the assets with scene 0's objects edited (or, with `level`, the
// objects of that level file: where the road lies).
std::string EditedAssets(const TempDir& dir, const std::string& name, auto edit,
                         const std::string& level = "") {
    std::string assets = dir / name;
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    std::string file = assets + (level.empty() ? "/scenes/loading_and_driving.json" : "/" + level);
    Json j = Json::parse(ReadFile(file));
    edit(level.empty() ? j["objects"] : j["object"]["children"]);
    std::ofstream(file) << j.dump(1);
    return assets;
}

// A wall across the road: knocked back each time, the bot backs out and
// tries again, then says it is stuck; no errors.
TEST(Autoplay, ARoadBlockedWallToWallIsReportedStuck) {
    TempDir dir;
    std::string assets = EditedAssets(dir, "blocked", [](Json& objects) {
        objects.push_back(
            {{"name", "Wall"},
             {"tag", "Obstacle"},
             {"position", {0, 0, 14}},
             {"components",
              {{{"type", "BoxCollider"}, {"center", {0, 1, 0}}, {"size", {9, 2, 0.6}}}}}});
    });
    Outcome run = Autoplay(dir, "blocked", {"--seed", "2"}, assets);
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    Json s = run.Summary();
    const Json& r = s["autoplay"]["results"][0];
    EXPECT_EQ(r["outcome"], "stuck") << run.out;
    EXPECT_EQ(r["where"], "driving");
    EXPECT_EQ(s["errors"], 0) << run.err;
    EXPECT_EQ(s["money"], 0);
    // Knocked back by the wall, it backed out with the lever and went on again.
    std::string log = ReadFile(dir / "blocked/haul.log");
    EXPECT_NE(log.find("ForceApplied+"), std::string::npos);
    EXPECT_NE(log.find("lever to R, backing out"), std::string::npos);
    EXPECT_NE(log.find("lever to D, on again"), std::string::npos);
}

// With the bends' surface taken away (the pieces stay, so the level keeps
// the level checks) the road ends where it turns: the truck goes over,
// scene 0 reloads, and the run says it fell.
TEST(Autoplay, ARunThatFallsOffTheRoadSaysSo) {
    TempDir dir;
    std::string assets = EditedAssets(
        dir, "nobend",
        [](Json& objects) {
            for (Json& o : objects)
                if (o.contains("name") && o["name"].get<std::string>().rfind("Bend", 0) == 0)
                    o["overrides"] = {{"Slab", {{"active", false}}},
                                      {"Joint", {{"active", false}}}};
        },
        "levels/01.json");
    Outcome run = Autoplay(dir, "nobend", {"--seed", "2"}, assets);
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    Json s = run.Summary();
    const Json& r = s["autoplay"]["results"][0];
    EXPECT_EQ(r["outcome"], "fell") << run.out;
    EXPECT_EQ(r["where"], "driving");
    EXPECT_EQ(s["errors"], 0) << run.err;
}

// Offscreen, the phases are pictured as the bot reaches them.
TEST(Autoplay, OffscreenItPicturesEachPhase) {
    TempDir dir;
    std::string shots = dir / "shots";
    Outcome run =
        Autoplay(dir, "shots",
                 {"--seed", "4", "--size", "270", "480", "--frames", "500", "--screenshot", shots});
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    std::vector<std::string> phases;
    for (const auto& entry : fs::directory_iterator(shots)) {
        std::string name = entry.path().filename().string();
        size_t dash = name.find('-', 6);
        if (dash != std::string::npos) phases.push_back(name.substr(dash + 1));
    }
    std::sort(phases.begin(), phases.end());
    EXPECT_EQ(phases,
              (std::vector<std::string>{"drag.png", "drive.png", "loaded.png", "loading.png"}));
}

// The bot looks and touches: it includes none of the game's components.
TEST(Autoplay, TheBotIncludesNoGameComponent) {
    std::string source = ReadFile(fs::path(HAUL_TEST_ASSETS).parent_path() / "game/Autoplay.cpp");
    ASSERT_FALSE(source.empty());
    for (const char* folder : {"loading/", "driving/", "shop/", "motion/", "analytics/", "debug/"})
        EXPECT_EQ(source.find(std::string("#include \"") + folder), std::string::npos) << folder;
}

// The bot's patience counts frames as well as game time: with a frame delta
// so small that its time limits are never reached, a run still ends.
TEST(Autoplay, ATinyFrameDeltaStillEndsTheRun) {
    TempDir dir;
    RunOptions opts = Tagged("tiny");
    opts.timeoutSeconds = 120;
    Outcome run = RunHaul({"--headless", "--autoplay", "--dt", "0.000001", "--summary", "--assets",
                           HAUL_TEST_ASSETS, "--prefs", dir / "tiny/prefs.json"},
                          dir, opts);
    ASSERT_FALSE(run.hung) << "still playing after the run's frame limit";
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    const Json s = run.Summary();
    ASSERT_TRUE(s.is_object()) << run.out;
    EXPECT_EQ(s["autoplay"]["results"][0]["outcome"], "stuck");
    EXPECT_LE(s["frames"].get<int>(), 30002);
}

}  // namespace
}  // namespace haul::e2e
