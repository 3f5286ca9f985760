// The level kept with the money, through the real `haul` program: the bot
// finishes and falls, the preference file and the analytics outbox are read
// back, bad level numbers are refused, and finishes are killed at random
// moments without ever leaving a level paid apart from its money.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/HaulRun.h"

namespace haul::e2e {
namespace {

namespace fs = std::filesystem;
using namespace testrun;
using Json = nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// --- Fixtures -----------------------------------------------------------------

void WriteJson(const std::string& path, const Json& j) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << j.dump(1);
}

// Every object of a scene file, children included.
void ForEachObject(Json& objects, const std::function<void(Json&)>& f) {
    for (Json& o : objects) {
        f(o);
        if (o.contains("children")) ForEachObject(o["children"], f);
    }
}

// A copy of the game's assets in `dir`/`name`, then `edit` on its folder.
std::string CopiedAssets(const fs::path& dir, const std::string& name,
                         const std::function<void(const std::string&)>& edit = {}) {
    const std::string assets = (dir / name).string();
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    if (edit) edit(assets);
    return assets;
}

// A shop whose upgrades no run can pay for: the only writes of the money are
// the finishes' (purchases commit their own pairs; the shop's tests hold those).
void ShopOutOfReach(const std::string& assets) {
    const std::string shop = assets + "/scenes/shop.json";
    Json j = Json::parse(ReadFile(shop));
    int found = 0;
    ForEachObject(j["objects"], [&](Json& o) {
        if (!o.contains("components")) return;
        for (Json& c : o["components"])
            if (c.value("type", "") == "UpgradeSceneController") {
                for (Json& price : c["Prices"]) price = 1000000;  // the most a price may be
                ++found;
            }
    });
    ASSERT_EQ(found, 1) << "no shop in " << shop;
    WriteJson(shop, j);
}

// Level 4 made a road with a stretch whose surface is gone: its pieces say
// road (the level checks see a road that reaches the finish), but there is
// nothing to drive on, and whoever drives on falls through. A cone stands in
// the way before it. Levels 2 and 3 are level 1 again where the assets have
// none of their own, so that 4 is a level.
void FallAtLevelFour(const std::string& assets) {
    const fs::path levels = fs::path(assets) / "levels";
    for (const char* n : {"02.json", "03.json"})
        if (!fs::exists(levels / n)) fs::copy_file(levels / "01.json", levels / n);
    WriteJson(
        assets + "/templates/road/gone.json",
        {{"object",
          {{"name", "RoadGone"},
           {"components", {{{"type", "LevelPiece"}, {"kind", 0}, {"footprint", {8, 10}}}}}}}});
    Json children = Json::array();
    auto piece = [&](const std::string& templ, const std::string& name, float z) {
        children.push_back({{"template", "templates/road/" + templ + ".json"},
                            {"name", name},
                            {"position", {0, 0, z}}});
    };
    for (int i = 0; i < 4; ++i) piece("straight", "Straight" + std::to_string(i), -21.0f + 10 * i);
    for (int i = 0; i < 3; ++i) piece("gone", "Gone" + std::to_string(i), 19.0f + 10 * i);
    piece("straight", "Straight4", 49);
    piece("cone", "Cone0", 4);
    children.back()["position"] = {2, 0, 4};
    piece("finish", "Finish", 63);
    WriteJson((levels / "04.json").string(),
              {{"object", {{"name", "Level"}, {"children", children}}}});
}

Outcome Bot(const fs::path& dir, const std::string& tag, const std::string& assets,
            std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless",
                                     "--autoplay",
                                     "--summary",
                                     "--assets",
                                     assets,
                                     "--prefs",
                                     (dir / tag / "prefs.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunHaul(args, dir, Tagged(tag));
}

Json PrefsOf(const fs::path& dir, const std::string& tag) {
    return Json::parse(ReadFile((dir / tag / "prefs.json").string()), nullptr, false);
}

// The level events of the analytics outbox, in order: "Started 1", ...
std::vector<std::string> LevelEvents(const fs::path& dir, const std::string& tag) {
    std::vector<std::string> events;
    std::istringstream lines(ReadFile((dir / tag / "events.jsonl").string()));
    for (std::string line; std::getline(lines, line);) {
        Json e = Json::parse(line, nullptr, false);
        if (!e.is_object()) {
            ADD_FAILURE() << "not an outbox line: " << line;
            continue;
        }
        const std::string name = e.value("name", "");
        if (name.rfind("Level ", 0) != 0) continue;
        EXPECT_EQ(e["service"], "app-events") << line;
        events.push_back(name.substr(6) + " " + e["params"]["LevelNumber"].dump());
    }
    return events;
}

// --- A finish moves the level on with the money --------------------------------

struct FinishCase {
    const char* name;
    Json stored;                     // the preference file before; null: none
    std::vector<std::string> flags;  // besides the bot's own
    int runs;
    int firstLevel;  // the level the first run plays
};

class LevelFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(LevelFinish, RaisesLevelAndMoneyTogetherAndTheNextRunPlaysTheNextLevel) {
    const FinishCase& c = GetParam();
    TempDir dir("haul-levels");
    const std::string assets = CopiedAssets(dir.path(), "assets", ShopOutOfReach);
    if (!c.stored.is_null()) WriteJson(dir / "run/prefs.json", c.stored);
    const int startMoney = c.stored.is_null() ? 0 : c.stored.value("Money", 0);

    std::vector<std::string> flags = {"--seed", "3", "--runs", std::to_string(c.runs)};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    const Outcome run = Bot(dir.path(), "run", assets, flags);
    ASSERT_TRUE(run.Succeeded()) << run.err;
    const Json s = run.Summary();
    ASSERT_TRUE(s.is_object()) << run.out;
    EXPECT_EQ(s["errors"], 0) << run.err;
    const Json& results = s["autoplay"]["results"];
    ASSERT_EQ(results.size(), static_cast<size_t>(c.runs)) << run.out;

    int earned = 0;
    std::vector<std::string> expected;
    for (int i = 0; i < c.runs; ++i) {
        const Json& r = results[i];
        const int level = c.firstLevel + i;
        EXPECT_EQ(r["outcome"], "shop") << r;
        EXPECT_EQ(r["level"], level) << r;
        EXPECT_EQ(r["attempt"], 1) << r;
        EXPECT_GT(r["earned"].get<int>(), 0) << r;
        EXPECT_LE(r["earned"].get<int>(), r["loaded"].get<int>()) << r;
        EXPECT_GE(r["items"].get<int>(), 1) << r;
        EXPECT_LE(r["lost"].get<int>(), r["items"].get<int>()) << r;
        // Nothing lost, nothing off the pay; something lost, less of it.
        EXPECT_EQ(r["lost"] == 0, r["earned"] == r["loaded"]) << r;
        earned += r["earned"].get<int>();
        expected.push_back("Started " + std::to_string(level));
        expected.push_back("Completed " + std::to_string(level));
    }
    // Each finish wrote its money with the level after it: the file holds
    // the last one's, and nothing else was bought or kept.
    const int next = c.firstLevel + c.runs;
    EXPECT_EQ(PrefsOf(dir.path(), "run"), (Json{{"Money", startMoney + earned}, {"Level", next}}));
    EXPECT_EQ(s["level"], next);
    EXPECT_EQ(s["money"], startMoney + earned);
    EXPECT_EQ(LevelEvents(dir.path(), "run"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelFinish,
    ::testing::Values(FinishCase{"FirstRuns", nullptr, {}, 2, 1},
                      FinishCase{"StoredLevel", Json{{"Money", 40}, {"Level", 3}}, {}, 1, 3},
                      FinishCase{
                          "AskedLevel", Json{{"Money", 40}, {"Level", 3}}, {"--level", "7"}, 1, 7}),
    [](const auto& p) { return std::string(p.param.name); });

// --level plays a level without keeping it: a run that finishes nothing
// leaves the stored key alone.
TEST(LevelFlag, PlaysTheLevelAndStoresNothingWithoutAFinish) {
    TempDir dir("haul-levels");
    const Json stored = {{"Money", 40}, {"Level", 3}};
    WriteJson(dir / "run/prefs.json", stored);
    const Outcome run = Bot(dir.path(), "run", HAUL_TEST_ASSETS,
                            {"--seed", "3", "--level", "9", "--frames", "300"});
    ASSERT_TRUE(run.Succeeded()) << run.err;
    EXPECT_EQ(run.Summary()["level"], 9);
    EXPECT_EQ(PrefsOf(dir.path(), "run"), stored);
}

// A seeded run draws each level's prices from the seed and the level: level 2
// played after level 1 loads what level 2 played alone does.
TEST(LevelSeed, ALevelDrawsTheSameLoadWhateverWasPlayedBeforeIt) {
    TempDir dir("haul-levels");
    const Outcome both =
        Bot(dir.path(), "both", HAUL_TEST_ASSETS, {"--seed", "5", "--level", "1", "--runs", "2"});
    const Outcome alone =
        Bot(dir.path(), "alone", HAUL_TEST_ASSETS, {"--seed", "5", "--level", "2"});
    ASSERT_TRUE(both.Succeeded() && alone.Succeeded()) << both.err << alone.err;
    const Json after = both.Summary()["autoplay"]["results"];
    const Json first = alone.Summary()["autoplay"]["results"];
    ASSERT_EQ(after.size(), 2u) << both.out;
    ASSERT_EQ(after[1]["level"], 2) << both.out;
    ASSERT_EQ(first[0]["level"], 2) << alone.out;
    EXPECT_EQ(after[1]["loaded"], first[0]["loaded"]);
    EXPECT_EQ(after[1]["items"], first[0]["items"]);
}

// --- A fall plays the same level again ------------------------------------------

struct FallCase {
    const char* name;
    Json stored;
    std::vector<std::string> flags;
};

class LevelFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(LevelFall, KeepsTheStoredLevelAndTheBotTriesItAgain) {
    const FallCase& c = GetParam();
    TempDir dir("haul-levels");
    const std::string assets = CopiedAssets(dir.path(), "assets", FallAtLevelFour);
    WriteJson(dir / "run/prefs.json", c.stored);
    std::vector<std::string> flags = {"--seed", "2", "--runs", "2"};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    const Outcome run = Bot(dir.path(), "run", assets, flags);
    ASSERT_TRUE(run.Succeeded()) << run.err;
    const Json s = run.Summary();
    EXPECT_EQ(s["errors"], 0) << run.err;
    const Json& results = s["autoplay"]["results"];
    ASSERT_EQ(results.size(), 2u) << run.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[i]["outcome"], "fell") << results[i];
        EXPECT_EQ(results[i]["where"], "driving") << results[i];
        EXPECT_EQ(results[i]["level"], 4) << results[i];
        EXPECT_EQ(results[i]["attempt"], i + 1) << results[i];
        EXPECT_EQ(results[i]["earned"], 0) << results[i];
        // The road as the bot saw it: from the truck over the straights at
        // z = 9 and 49 to the finish at z = 63, and the one obstacle on it.
        EXPECT_EQ(results[i]["road"], 63) << results[i];
        EXPECT_EQ(results[i]["obstacles"], 1) << results[i];
    }
    EXPECT_EQ(s["level"], 4);
    EXPECT_EQ(PrefsOf(dir.path(), "run"), c.stored);
    EXPECT_EQ(LevelEvents(dir.path(), "run"),
              (std::vector<std::string>{"Started 4", "Failed 4", "Started 4", "Failed 4"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelFall,
    ::testing::Values(FallCase{"StoredLevel", Json{{"Money", 100}, {"Level", 4}}, {}},
                      FallCase{"AskedLevel", Json{{"Money", 100}, {"Level", 2}}, {"--level", "4"}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- A stored level below 1 -------------------------------------------------------

class StoredLevelBelowOne : public ::testing::TestWithParam<int> {};

TEST_P(StoredLevelBelowOne, PlaysLevelOneWithOneWarningAndIsKeptUntilAFinish) {
    const int bad = GetParam();
    TempDir dir("haul-levels");
    const Json stored = {{"Money", 3}, {"Level", bad}};
    const std::string said = "\"Level\" " + std::to_string(bad) + " is not a level";

    // Loading only: level 1 shown, said once, the file as it was.
    WriteJson(dir / "look/prefs.json", stored);
    const Outcome look =
        Bot(dir.path(), "look", HAUL_TEST_ASSETS, {"--seed", "1", "--frames", "200"});
    ASSERT_TRUE(look.Succeeded()) << look.err;
    EXPECT_EQ(look.Summary()["level"], 1);
    const std::string log = ReadFile(dir / "look/haul.log");
    size_t times = 0;
    for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << log;
    EXPECT_EQ(PrefsOf(dir.path(), "look"), stored);

    // A finish of level 1 writes the level after it.
    const std::string assets = CopiedAssets(dir.path(), "assets", ShopOutOfReach);
    WriteJson(dir / "finish/prefs.json", stored);
    const Outcome finish = Bot(dir.path(), "finish", assets, {"--seed", "1"});
    ASSERT_TRUE(finish.Succeeded()) << finish.err;
    const Json r = finish.Summary()["autoplay"]["results"][0];
    EXPECT_EQ(r["outcome"], "shop") << r;
    EXPECT_EQ(r["level"], 1) << r;
    EXPECT_EQ(PrefsOf(dir.path(), "finish"),
              (Json{{"Money", 3 + r["earned"].get<int>()}, {"Level", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Table, StoredLevelBelowOne, ::testing::Values(0, -5), [](const auto& p) {
    return p.param < 0 ? "Minus" + std::to_string(-p.param) : std::to_string(p.param);
});

// --- Bad --level values -------------------------------------------------------------

struct BadFlagCase {
    const char* name;
    std::vector<std::string> args;
};

class BadLevelFlag : public ::testing::TestWithParam<BadFlagCase> {};

TEST_P(BadLevelFlag, ExitsWithStatus2AndSaysWhy) {
    TempDir dir("haul-levels");
    std::vector<std::string> args = {"--headless", "--frames", "2", "--prefs", dir / "prefs.json"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Outcome run = RunHaul(args, dir);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--level needs a level number"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}

INSTANTIATE_TEST_SUITE_P(Table, BadLevelFlag,
                         ::testing::Values(BadFlagCase{"Zero", {"--level", "0"}},
                                           BadFlagCase{"Negative", {"--level", "-5"}},
                                           BadFlagCase{"PastTheLast", {"--level", "1000001"}},
                                           BadFlagCase{"Fraction", {"--level", "2.5"}},
                                           BadFlagCase{"NotANumber", {"--level", "three"}},
                                           BadFlagCase{"Empty", {"--level", ""}},
                                           BadFlagCase{"Missing", {"--level"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The map -----------------------------------------------------------------------

// --map draws scene 0's level from above and ends the run: the road's grey
// runs from the yard at the bottom to the finish's green at the top, and no
// screen of UI covers it.
TEST(LevelMap, DrawsTheLevelFromAboveWithTheFinishAtTheTop) {
    TempDir dir("haul-levels");
    const std::string png = dir / "map.png";
    const Outcome run = RunHaul({"--headless", "--map", png, "--size", "240", "400", "--prefs",
                                 dir / "prefs.json", "--summary"},
                                dir);
    ASSERT_TRUE(run.Succeeded()) << run.err;
    EXPECT_LT(run.Summary()["frames"].get<int>(), 10) << "the run ends once the map is drawn";
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << png;
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 400);
    // Rows with grass (the yard, the finish ground, islands) and road.
    std::vector<int> grassRows, roadRows;
    for (int y = 0; y < h; ++y) {
        int grass = 0, road = 0;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + 4 * (y * w + x);
            const int r = p[0], g = p[1], b = p[2];
            grass += g > r + 30 && g > b + 30;
            // Grey-blue asphalt: little colour, neither dark nor light.
            const int most = std::max({r, g, b}), least = std::min({r, g, b});
            road += most - least < 50 && least > 50 && most < 180;
        }
        if (grass > w / 5) grassRows.push_back(y);
        if (road > 2) roadRows.push_back(y);
    }
    stbi_image_free(pixels);
    ASSERT_FALSE(grassRows.empty());
    ASSERT_FALSE(roadRows.empty());
    // The finish ground near the top, the yard near the bottom, the road between.
    EXPECT_LT(grassRows.front(), h / 4);
    EXPECT_GT(grassRows.back(), h * 3 / 4);
    EXPECT_LT(roadRows.front(), h / 3);
    EXPECT_GT(roadRows.back(), h * 2 / 3);
    EXPECT_GT(roadRows.size(), static_cast<size_t>(h / 2)) << "the road runs the whole way";

    // A file that cannot be written is refused before the run.
    const Outcome refused = RunHaul(
        {"--headless", "--map", dir / "no/such/folder/map.png", "--prefs", dir / "prefs.json"}, dir,
        Tagged("refused"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--map"), std::string::npos) << refused.err;
}

// --- Kills ---------------------------------------------------------------------------

// A kill, unlike a power cut, leaves what was written in the page cache: what
// is under test is the order of the writes and renames, so a folder in memory
// (where there is one) keeps the many runs short without changing it.
fs::path KillFolderBase() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

constexpr int kKillRuns = 2;  // finishes per killed process
constexpr uint32_t kKillSeed = 5;
const Json kKillStart = {{"Money", 0}, {"Level", 1}};

std::vector<std::string> KillArgs(const std::string& assets, const fs::path& lane) {
    return {"--headless", "--autoplay",
            "--seed",     std::to_string(kKillSeed),
            "--runs",     std::to_string(kKillRuns),
            "--assets",   assets,
            "--prefs",    (lane / "prefs.json").string(),
            "--summary"};
}

// The pairs the finishes of the uninterrupted run leave, in order, the start
// first: (Money, Level).
using Pair = std::pair<int, int>;

// What the file holds: exactly the two keys, a pair the reference produced
// (its index in `pairs`), or a failure that says what it is instead.
::testing::AssertionResult HoldsAProducedPair(const fs::path& path, const std::vector<Pair>& pairs,
                                              size_t& index) {
    const Json doc = Json::parse(ReadFile(path.string()), nullptr, false);
    if (!doc.is_object() || doc.size() != 2 || !doc.contains("Money") || !doc.contains("Level") ||
        !doc["Money"].is_number_integer() || !doc["Level"].is_number_integer())
        return ::testing::AssertionFailure() << path << " holds no (Money, Level) pair: " << doc;
    const Pair held{doc["Money"].get<int>(), doc["Level"].get<int>()};
    auto it = std::find(pairs.begin(), pairs.end(), held);
    if (it == pairs.end())
        return ::testing::AssertionFailure() << "no start and no finish leaves " << doc.dump();
    index = static_cast<size_t>(it - pairs.begin());
    return ::testing::AssertionSuccess();
}

ino_t FileId(const fs::path& path) {
    struct stat file {};
    return stat(path.c_str(), &file) == 0 ? file.st_ino : 0;
}

using Clock = std::chrono::steady_clock;

int64_t MicrosSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

// Spins until the file at `path` is another one than `seen` (a commit renamed
// a new one in) or the child is gone; false when it is gone.
bool SpinForCommit(pid_t pid, const fs::path& path, ino_t& seen, int& status) {
    for (int n = 0;; ++n) {
        const ino_t now = FileId(path);
        if (now != 0 && now != seen) {
            seen = now;
            return true;
        }
        if (n % 64 == 0 && waitpid(pid, &status, WNOHANG) == pid) return false;
    }
}

struct LaneResult {
    int kills = 0;
    int killedMidway = 0;  // with some finishes of the process committed and some to come
    std::vector<std::string> failures;
};

TEST(LevelKills, FinishesKilledAtRandomMomentsNeverSplitTheMoneyFromTheLevel) {
    TempDir dir("haul-level-kills", KillFolderBase());
    const std::string assets = CopiedAssets(dir.path(), "assets", ShopOutOfReach);

    // The uninterrupted run: its finishes give the pairs, and its length the
    // range of the kill instants.
    const fs::path reference = dir.path() / "reference";
    WriteJson((reference / "prefs.json").string(), kKillStart);
    std::vector<int64_t> commitMicros;  // when each commit came, from the start
    const Clock::time_point began = Clock::now();
    const Spawned wholeRun = Start(HAUL_BINARY, KillArgs(assets, reference), reference);
    ASSERT_NE(wholeRun.pid, 0) << "cannot start " HAUL_BINARY;
    int wholeStatus = 0;
    for (ino_t seen = FileId(reference / "prefs.json");
         SpinForCommit(wholeRun.pid, reference / "prefs.json", seen, wholeStatus);)
        commitMicros.push_back(MicrosSince(began));
    const int64_t runMicros = MicrosSince(began);
    ASSERT_TRUE(WIFEXITED(wholeStatus) && WEXITSTATUS(wholeStatus) == 0)
        << ReadFile(wholeRun.errPath);
    Outcome whole;
    whole.out = ReadFile(wholeRun.outPath);
    ASSERT_EQ(commitMicros.size(), static_cast<size_t>(kKillRuns))
        << "a finish is one commit, and nothing else writes";
    const Json results = whole.Summary()["autoplay"]["results"];
    ASSERT_EQ(results.size(), static_cast<size_t>(kKillRuns)) << whole.out;
    std::vector<Pair> pairs = {{0, 1}};
    for (const Json& r : results) {
        ASSERT_EQ(r["outcome"], "shop") << r;
        ASSERT_GT(r["earned"].get<int>(), 0) << r;
        pairs.push_back({pairs.back().first + r["earned"].get<int>(), pairs.back().second + 1});
    }
    size_t last = 0;
    ASSERT_TRUE(HoldsAProducedPair(reference / "prefs.json", pairs, last));
    ASSERT_EQ(last, pairs.size() - 1);

    // Lanes side by side, each killing its own process over and over. Some
    // kills fall anywhere in the run; the others chase a commit: just after
    // the prefs file is renamed in, where a second write of the same finish
    // would still be to come.
    const int wanted = kSanitized ? 40 : 204;
    const int lanes = 4;
    std::vector<LaneResult> laneResults(lanes);
    std::vector<std::thread> threads;
    for (int l = 0; l < lanes; ++l)
        threads.emplace_back([&, l] {
            LaneResult& out = laneResults[l];
            const fs::path lane = dir.path() / ("lane" + std::to_string(l));
            std::mt19937 random(20270102 + l);
            auto within = [&random](int64_t window) {
                return std::uniform_int_distribution<int64_t>(0, window)(random);
            };
            int64_t window = runMicros;
            for (int attempt = 0; out.kills < wanted / lanes && attempt < 4 * wanted / lanes;
                 ++attempt) {
                WriteJson((lane / "prefs.json").string(), kKillStart);
                const Spawned child = Start(HAUL_BINARY, KillArgs(assets, lane), lane);
                if (child.pid == 0) {
                    out.failures.push_back("cannot start " HAUL_BINARY);
                    return;
                }
                int status = 0;
                bool exited = false;
                if (attempt % 3 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(within(window)));
                } else {
                    // Asleep until a little before a finish's commit, then
                    // watching for it; the kill a few microseconds after.
                    const int64_t at = commitMicros[attempt % kKillRuns];
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(std::max<int64_t>(0, at * 3 / 4 - 20000)));
                    ino_t seen = FileId(lane / "prefs.json");
                    exited = !SpinForCommit(child.pid, lane / "prefs.json", seen, status);
                    const int64_t pause = within(150);
                    for (const Clock::time_point t = Clock::now();
                         !exited && MicrosSince(t) < pause;)
                        ;
                }
                if (!exited) {
                    kill(child.pid, SIGKILL);
                    waitpid(child.pid, &status, 0);
                }
                const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                    out.failures.push_back("a run ended with status " + std::to_string(status) +
                                           ": " + ReadFile(child.errPath));
                    return;
                }
                // A slow machine can end the run before its instant: aim earlier.
                if (!killed) window = std::max<int64_t>(window * 3 / 4, 1000);
                out.kills += killed ? 1 : 0;
                size_t index = 0;
                ::testing::AssertionResult held =
                    HoldsAProducedPair(lane / "prefs.json", pairs, index);
                if (!held) {
                    out.failures.push_back("after attempt " + std::to_string(attempt) + ": " +
                                           held.message());
                    return;
                }
                if (killed && index > 0 && index + 1 < pairs.size()) ++out.killedMidway;
                for (const auto& entry : fs::directory_iterator(lane))
                    if (entry.path().filename().string().find("corrupt") != std::string::npos)
                        out.failures.push_back("the store found a damaged file: " +
                                               entry.path().string());
            }
        });
    for (std::thread& t : threads) t.join();

    int kills = 0, killedMidway = 0;
    for (const LaneResult& r : laneResults) {
        for (const std::string& f : r.failures) ADD_FAILURE() << f;
        kills += r.kills;
        killedMidway += r.killedMidway;
    }
    RecordProperty("kills", kills);
    RecordProperty("killedBetweenFinishes", killedMidway);
    EXPECT_GE(kills, kSanitized ? 40 : 200);
    EXPECT_GT(killedMidway, 0) << "no kill landed between a process's finishes";

    // The game goes on from what a kill left: the next finish, one level on.
    const fs::path lane = dir.path() / "lane0";
    size_t left = 0;
    ASSERT_TRUE(HoldsAProducedPair(lane / "prefs.json", pairs, left));
    const Outcome next = RunHaul({"--headless", "--autoplay", "--seed", "1", "--assets", assets,
                                  "--prefs", (lane / "prefs.json").string(), "--summary"},
                                 lane);
    ASSERT_TRUE(next.Succeeded()) << next.err;
    const Json r = next.Summary()["autoplay"]["results"][0];
    EXPECT_EQ(r["outcome"], "shop") << r;
    EXPECT_EQ(r["level"], pairs[left].second);
    EXPECT_EQ(Json::parse(ReadFile((lane / "prefs.json").string())),
              (Json{{"Money", pairs[left].first + r["earned"].get<int>()},
                    {"Level", pairs[left].second + 1}}));
}

}  // namespace
}  // namespace haul::e2e
