// Whole runs of the program: the outbox after a headless start-up and a
// scripted pause and resume, and the debug panel that --debug adds.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/Sprite.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Wiping first matters because the outbox is appended to: lines left by an earlier execution would
// add to the expected ones. A name used twice erases the first folder, so each run that must be
// kept apart needs its own.
fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::path(::testing::TempDir()) / ("haul_startup_run_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the program with stdout and stderr in files of `dir`; the exit status.
int RunHaul(const std::vector<std::string>& args, const fs::path& dir) {
    return testrun::Run(HAUL_BINARY, args, dir).status;
}

// Lines come back in file order. A missing file gives an empty list, because the first getline
// fails, while a line that is not JSON makes parse throw and fails the test.
std::vector<json> Outbox(const fs::path& dir) {
    std::vector<json> lines;
    std::ifstream in(dir / "events.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// "service kind@frame" per line.
std::vector<std::string> Calls(const std::vector<json>& lines) {
    std::vector<std::string> calls;
    // A line with service "app-events", kind "activate" and frame 1 becomes "app-events
    // activate@1". Each line must hold all three keys, with the frame as a number.
    for (const json& l : lines)
        calls.push_back(l["service"].get<std::string>() + " " + l["kind"].get<std::string>() + "@" +
                        std::to_string(l["frame"].get<int>()));
    return calls;
}

// "2026-12-24T05:42:30.007Z": digits wherever the pattern has a 9.
bool IsUtcTime(const std::string& text) {
    const std::string pattern = "9999-99-99T99:99:99.999Z";
    // Equal lengths let one index walk both strings. Only the shape is checked, so month 99 would
    // pass.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // isdigit is undefined for negative values, hence the cast to unsigned char.
        bool ok = pattern[i] == '9' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                    : text[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}

// The fixed step and seed keep runs repeatable, which the exact frame numbers in the tests rely
// on. The prefs file goes into `dir`, where Outbox then looks for the events. Callers append
// further options to the end of this list.
std::vector<std::string> Headless(const fs::path& dir, int frames) {
    return {"--headless",
            "--assets",
            HAUL_TEST_ASSETS,
            "--frames",
            std::to_string(frames),
            "--dt",
            "0.02",
            "--seed",
            "3",
            "--prefs",
            (dir / "prefs.json").string()};
}

TEST(StartupRun, TheOutboxHoldsTheStartUpCallsInOrder) {
    fs::path dir = FreshDir("plain");
    ASSERT_EQ(RunHaul(Headless(dir, 10), dir), 0);
    std::vector<json> lines = Outbox(dir);
    // The frame is part of each compared string, so a call made one frame late fails even when the
    // order is right.
    EXPECT_EQ(Calls(lines),
              (std::vector<std::string>{"game-analytics initialise@0", "app-events initialise@0",
                                        "game-analytics progression@0", "app-events activate@1"}));
    // An assertion that stops the test, since the lines below index up to 2 and a shorter list
    // would be read past its end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["params"]["gameKey"], "haul-local-development");
    EXPECT_EQ(lines[2]["params"], json({{"status", "Start"},
                                        {"progression01", "World_01"},
                                        {"progression02", "Stage_01"},
                                        {"progression03", "Level_Progress"}}));
    for (const json& l : lines) {
        EXPECT_EQ(l["run"], lines[0]["run"]);
        EXPECT_TRUE(IsUtcTime(l["time"].get<std::string>())) << l["time"];
    }

    // A second run appends with a run id of its own.
    ASSERT_EQ(RunHaul(Headless(dir, 3), dir), 0);
    // The folder is not wiped between the two runs, so the outbox holds 4 + 4 lines and index 4 is
    // the second run's first. Three frames are enough for that run, as its last call falls on
    // frame 1.
    std::vector<json> both = Outbox(dir);
    ASSERT_EQ(both.size(), 8u);
    EXPECT_NE(both[4]["run"], both[0]["run"]);
}

TEST(StartupRun, AScriptedPauseSendsNothingAndTheResumeOneActivation) {
    fs::path dir = FreshDir("pause");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(dir / "script.jsonl") << "{\"frame\": 5, \"pause\": true}\n"
                                           "{\"frame\": 8, \"pause\": false}\n";
    std::vector<std::string> args = Headless(dir, 12);
    args.insert(args.end(), {"--script", (dir / "script.jsonl").string(), "--summary"});
    ASSERT_EQ(RunHaul(args, dir), 0);
    EXPECT_EQ(Calls(Outbox(dir)),
              (std::vector<std::string>{"game-analytics initialise@0", "app-events initialise@0",
                                        "game-analytics progression@0", "app-events activate@1",
                                        "app-events activate@8"}));
    std::ifstream out(dir / "stdout");
    std::string summary;
    // Only the first line of stdout is read, so the summary has to be printed first and as JSON on
    // a single line.
    std::getline(out, summary);
    EXPECT_EQ(json::parse(summary)["errors"], 0);
}

// The shop's next-game button loads scene 0 again: the start-up objects are
// not made again, and with --debug the new scene 0 has its panel.
TEST(StartupRun, LoadingSceneZeroFromTheShopMakesNoSecondAnalytics) {
    fs::path dir = FreshDir("reload");
    // The run starts in scene 1 and taps at frame 3, which leaves the rest of its 12 frames for
    // scene 0 to load and settle.
    std::ofstream(dir / "script.jsonl") << "{\"frame\": 3, \"tap\": \"NextGameButton\"}\n";
    std::vector<std::string> args = Headless(dir, 12);
    args.insert(args.end(), {"--scene", "1", "--debug", "--script", (dir / "script.jsonl").string(),
                             "--dump", (dir / "dump.json").string()});
    ASSERT_EQ(RunHaul(args, dir), 0);
    EXPECT_EQ(Calls(Outbox(dir)),
              (std::vector<std::string>{"game-analytics initialise@0", "app-events initialise@0",
                                        "game-analytics progression@0", "app-events activate@1"}));
    std::ifstream in(dir / "dump.json");
    json dump = json::parse(in);
    // Proves that the tap really changed the scene; the counts below say nothing about a reload
    // without it.
    EXPECT_EQ(dump["scene"], 0);
    std::map<std::string, int> counts;
    // Two objects with the same path add up to 2 here, and a path that is absent reads as 0 below,
    // so both a duplicate and a missing object fail.
    for (const json& o : dump["objects"]) ++counts[o["path"].get<std::string>()];
    EXPECT_EQ(counts["GameAnalytics"], 1);
    EXPECT_EQ(counts["FacebookSDK"], 1);
    EXPECT_EQ(counts["DebugPanel"], 1);
}

// Reads a pixel of an RGBA screenshot.
struct Shot {
    SpritePtr sprite;
    std::array<int, 3> at(int x, int y) const {
        // Rows follow one another at four bytes a pixel. In a 540 wide image, (40, 360) starts at
        // byte (360 * 540 + 40) * 4 = 777760. The position must lie inside the image; alpha is
        // dropped.
        const unsigned char* p = &sprite->rgba[static_cast<size_t>((y * sprite->width + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

Shot Screenshot(const std::string& name, int width, int height, bool debug) {
    fs::path dir = FreshDir(name);
    std::vector<std::string> args = Headless(dir, 4);
    args.insert(args.end(), {"--size", std::to_string(width), std::to_string(height),
                             "--screenshot", (dir / "shots").string()});
    if (debug) args.push_back("--debug");
    // The ASSERT macros cannot be used in a function that returns a value, so a failed run is only
    // recorded here and the caller checks the sprite before reading pixels.
    EXPECT_EQ(RunHaul(args, dir), 0);
    // Frames are numbered from 0, so number 3 is the last of the four.
    std::string path = (dir / "shots/frame-000003.png").string();
    EXPECT_TRUE(fs::exists(path));
    return {LoadSprite(path, path)};
}

TEST(StartupRun, WithDebugThePanelCoversTheSameScreenPixelsAtAnySize) {
    // The second size is exactly twice the first while the sampled points stay the same. A panel
    // that grew with the screen would start at (20, 600) there and miss (40, 360). The view spans
    // x 10 to 110 and y 300 to 400, so the outside points lie 4 or 5 pixels beyond each edge, plus
    // the screen's centre.
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Shot plain = Screenshot("plain_" + std::to_string(w), w, h, false);
        Shot debug = Screenshot("debug_" + std::to_string(w), w, h, true);
        ASSERT_TRUE(plain.sprite && debug.sprite);
        // Inside the view (10, 300, 100, 100), away from its button: the
        // panel's dark background; the scene without --debug is not dark there.
        for (auto [x, y] : {std::pair{40, 360}, std::pair{20, 385}, std::pair{90, 330}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            auto d = debug.at(x, y);
            // The three channels together can reach 765, so under 200 means dark whatever the
            // tint.
            EXPECT_LT(d[0] + d[1] + d[2], 200);
            EXPECT_NE(debug.at(x, y), plain.at(x, y));
        }
        // Just outside it, both runs show the same scene.
        for (auto [x, y] : {std::pair{5, 350}, std::pair{114, 350}, std::pair{60, 295},
                            std::pair{60, 405}, std::pair{w / 2, h / 2}})
            EXPECT_EQ(debug.at(x, y), plain.at(x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace haul
