// The real `haul` program in the shop: scripted taps on its buttons, the
// summary against the preference file, a new process after the next-game
// button, and purchases killed at random instants.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ShopTestSupport.h"

namespace haul::shoptest {
namespace {

using OrderedJson = nlohmann::ordered_json;

using ProgramRun = testrun::Outcome;

// Starts the program with its output in files of `dir`; returns its pid.
pid_t Spawn(const TempDir& dir, const std::vector<std::string>& args) {
    const pid_t pid = testrun::Start(HAUL_BINARY, args, dir.path()).pid;
    if (pid == 0) throw std::runtime_error("cannot start " HAUL_BINARY);
    return pid;
}

ProgramRun Wait(const TempDir& dir, pid_t pid) {
    return testrun::Finish({pid, dir / "stdout", dir / "stderr"});
}

// A headless run on the fixed step; the caller adds what it needs.
ProgramRun RunHaul(const TempDir& dir, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--dt", "0.02", "--summary"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Wait(dir, Spawn(dir, args));
}

// The summary line; an empty object when the run printed nothing.
Json Summary(const ProgramRun& run) {
    if (run.out.find_first_not_of('\n') == std::string::npos) return Json::object();
    return run.Summary();
}

std::string TapScript(const std::vector<std::pair<int, std::string>>& taps) {
    std::string script;
    for (const auto& [frame, target] : taps)
        script += Json{{"frame", frame}, {"tap", target}}.dump() + "\n";
    return script;
}

// The scene's prices, as the program sells them.
std::vector<int> ScenePrices() {
    ShopScene scene;
    scene.Build();
    return scene.shop().Prices;
}

TEST(ShopProgram, SummaryAndPrefsFileAgreeAfterScriptedPurchases) {
    TempDir dir;
    const std::vector<int> p = ScenePrices();
    const int start = p[0] + p[1] + p[2] + 7;
    WriteText(dir / "prefs.json", Json{{"Money", start}}.dump());
    // Four presses, money for three: the fourth is refused.
    WriteText(dir / "taps.jsonl", TapScript({{2, "UpgradeButton"},
                                             {5, "UpgradeButton"},
                                             {8, "UpgradeButton"},
                                             {11, "UpgradeButton"}}));
    const ProgramRun run = RunHaul(dir, {"--scene", "1", "--frames", "20", "--prefs",
                                         dir / "prefs.json", "--script", dir / "taps.jsonl"});
    ASSERT_TRUE(run.Succeeded()) << run.status;
    const Json summary = Summary(run);
    const Json disk = PrefsOnDisk(dir / "prefs.json");

    EXPECT_EQ(disk, (Json{{"Money", 7}, {"Upg", 3}}));
    EXPECT_EQ(summary.at("scene"), 1);
    EXPECT_EQ(summary.at("money"), disk.at("Money"));
    EXPECT_EQ(summary.at("upg"), disk.at("Upg"));
    EXPECT_EQ(summary.at("moneyText"), "$7");
    EXPECT_EQ(summary.at("priceText"), Dollars(p[3]));
    EXPECT_EQ(summary.at("shown"), 3);
    EXPECT_EQ(summary.at("errors"), 0);
}

TEST(ShopProgram, DumpListsTheShopsFieldsInTheirOrder) {
    TempDir dir;
    WriteText(dir / "prefs.json", Json{{"Money", 900}, {"Upg", 2}}.dump());
    const ProgramRun run =
        RunHaul(dir, {"--scene", "1", "--frames", "3", "--prefs", dir / "prefs.json", "--dump",
                      dir / "dump.json", "--dump-at", "2"});
    ASSERT_TRUE(run.Succeeded()) << run.status;
    const OrderedJson dump = OrderedJson::parse(ReadText(dir / "dump.json"));
    std::vector<std::string> shopFields, popFields;
    for (const OrderedJson& o : dump.at("objects"))
        for (const OrderedJson& c : o.at("components")) {
            std::vector<std::string>* into = c.at("type") == "UpgradeSceneController"  ? &shopFields
                                             : c.at("type") == "EnableUpgradeElements" ? &popFields
                                                                                       : nullptr;
            if (!into || !into->empty()) continue;
            for (const auto& [key, value] : c.items())
                if (key != "type" && key != "enabled") into->push_back(key);
            if (c.at("type") == "UpgradeSceneController") {
                EXPECT_EQ(c.at("currentUpgrade"), 2);
                EXPECT_EQ(c.at("currentMoney"), 900);
            }
        }
    EXPECT_EQ(shopFields,
              (std::vector<std::string>{"Items", "Prices", "currentUpgrade", "currentMoney",
                                        "moneyText", "upgradePriceText", "particles"}));
    EXPECT_EQ(popFields,
              (std::vector<std::string>{"localPos", "currentPos", "_animationCurve", "timer"}));
}

TEST(ShopProgram, NextGameRightAfterAPurchaseLosesNothing) {
    TempDir dir;
    const std::vector<int> p = ScenePrices();
    const int start = p[0] + 50;
    WriteText(dir / "prefs.json", Json{{"Money", start}}.dump());
    // The purchase clicks on frame 3; the next-game press goes down on the
    // very next frame and loads scene 0 after frame 5.
    WriteText(dir / "taps.jsonl", TapScript({{2, "UpgradeButton"}, {4, "NextGameButton"}}));
    const ProgramRun first = RunHaul(dir, {"--scene", "1", "--frames", "8", "--prefs",
                                           dir / "prefs.json", "--script", dir / "taps.jsonl"});
    ASSERT_TRUE(first.Succeeded()) << first.status;
    EXPECT_EQ(Summary(first).at("scene"), 0) << "the next-game button loads the loading scene";

    // A new process reads both keys the purchase stored.
    const ProgramRun second =
        RunHaul(dir, {"--scene", "1", "--frames", "2", "--prefs", dir / "prefs.json"});
    ASSERT_TRUE(second.Succeeded()) << second.status;
    const Json summary = Summary(second);
    EXPECT_EQ(summary.at("upg"), 1);
    EXPECT_EQ(summary.at("money"), 50);
    EXPECT_EQ(summary.at("moneyText"), "$50");
    EXPECT_EQ(summary.at("priceText"), Dollars(p[1]));
    EXPECT_EQ(summary.at("shown"), 1);
    EXPECT_EQ(summary.at("errors"), 0);
}

// The saved progress cannot be committed (a folder stands where the
// temporary file goes): the purchase still plays, and the player is told it
// is not kept, on screen over every scene.
TEST(ShopProgram, APurchaseThatCannotBeSavedShowsTheNotSavedNote) {
    TempDir dir;
    const std::vector<int> p = ScenePrices();
    WriteText(dir / "prefs.json", Json{{"Money", p[0] + 40}}.dump());
    std::filesystem::create_directories(dir / "prefs.json.tmp");
    WriteText(dir / "taps.jsonl", TapScript({{2, "UpgradeButton"}, {6, "NextGameButton"}}));
    const ProgramRun run =
        RunHaul(dir, {"--scene", "1", "--frames", "12", "--prefs", dir / "prefs.json", "--script",
                      dir / "taps.jsonl", "--dump", dir / "dump.json", "--dump-at", "4"});
    ASSERT_TRUE(run.Succeeded()) << run.status << run.err;
    const Json summary = Summary(run);
    EXPECT_EQ(summary.at("progressSaved"), false);
    EXPECT_EQ(summary.at("scene"), 0) << "the game plays on";
    EXPECT_EQ(PrefsOnDisk(dir / "prefs.json"), (Json{{"Money", p[0] + 40}}))
        << "the file keeps the last commit that worked";
    const std::string log = ReadText(dir / "haul.log");
    EXPECT_NE(log.find("progress is not being saved"), std::string::npos) << log;

    // Right after the purchase the note is up, with the money spent.
    const Json dump = Json::parse(ReadText(dir / "dump.json"));
    bool noteShown = false;
    std::string moneyShown;
    for (const Json& o : dump.at("objects")) {
        if (o.at("path") == "ProgressNotSavedNote/Label") noteShown = o.at("active");
        for (const Json& c : o.at("components"))
            if (c.at("type") == "Text" && o.at("path").get<std::string>().ends_with("MoneyText"))
                moneyShown = c.at("text");
    }
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(moneyShown, "$40");
}

// A hand-edited negative amount is read as 0, and the file keeps it until
// the game writes the money.
TEST(ShopProgram, NegativeStoredMoneyReadsAsZeroAndStaysUntilWritten) {
    TempDir dir;
    const std::string text = R"({"Money": -500, "Upg": 1})";
    WriteText(dir / "prefs.json", text);
    const ProgramRun run =
        RunHaul(dir, {"--scene", "1", "--frames", "4", "--prefs", dir / "prefs.json"});
    ASSERT_TRUE(run.Succeeded()) << run.status;
    const Json summary = Summary(run);
    EXPECT_EQ(summary.at("money"), 0);
    EXPECT_EQ(summary.at("moneyText"), "$0");
    EXPECT_EQ(summary.at("errors"), 0);
    EXPECT_EQ(ReadText(dir / "prefs.json"), text);
    const std::string log = ReadText(dir / "haul.log");
    EXPECT_NE(log.find("\"Money\" -500, outside 0..2147483647; it is read as 0"), std::string::npos)
        << log;
}

// ---- kills ----------------------------------------------------------------

// A shop of many cheap upgrades, so that most of a run is purchases and
// their commits. Prices 1, 2, 3, ...: every count has its own money left.
constexpr int kUpgrades = 100;
constexpr int kStartMoney = 1000000;

int MoneyAfter(int upgrades) {
    return kStartMoney - upgrades * (upgrades + 1) / 2;
}

void WriteKillAssets(const TempDir& dir) {
    // The game's own build (a build without its loading scene is refused)
    // with this shop in place of scene 1.
    const fs::path assets = dir.path() / "assets";
    fs::copy(HAUL_TEST_ASSETS, assets, fs::copy_options::recursive);
    WriteText((assets / "scenes/build.json").string(),
              R"({"scenes": ["scenes/loading_and_driving.json", "scenes/kill_shop.json"]})");
    WriteText((assets / "templates/mark.json").string(), R"({"object": {"name": "Mark"}})");

    Json objects = Json::array();
    Json items = Json::array(), prices = Json::array();
    for (int i = 0; i < kUpgrades; ++i) {
        const std::string name = "Item" + std::to_string(i);
        objects.push_back({{"name", name},
                           {"active", false},
                           {"components",
                            {{{"type", "EnableUpgradeElements"},
                              {"enabled", false},
                              {"_animationCurve", {{0, 0}, {1, 1}}}}}}});
        items.push_back("@" + name);
    }
    for (int i = 0; i <= kUpgrades; ++i) prices.push_back(i + 1);
    auto label = [](const std::string& name) {
        return Json{{"name", name},
                    {"layer", "UI"},
                    {"components",
                     {{{"type", "RectTransform"}, {"sizeDelta", {200, 80}}},
                      {{"type", "Text"}, {"text", ""}}}}};
    };
    Json button = {{"name", "UpgradeButton"},
                   {"layer", "UI"},
                   {"components",
                    {{{"type", "RectTransform"},
                      {"anchorMin", {0.5, 0.5}},
                      {"anchorMax", {0.5, 0.5}},
                      {"sizeDelta", {400, 200}}},
                     {{"type", "Image"}},
                     {{"type", "Button"},
                      {"onClick",
                       {{{"target", "@Shop"},
                         {"component", "UpgradeSceneController"},
                         {"method", "UpgradeButtonClicked"}}}}}}}};
    objects.push_back({{"name", "Canvas"},
                       {"layer", "UI"},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children", {label("MoneyText"), label("UpgradePriceText"), button}}});
    objects.push_back({{"name", "Shop"},
                       {"components",
                        {{{"type", "UpgradeSceneController"},
                          {"Items", items},
                          {"Prices", prices},
                          {"moneyText", "@Canvas/MoneyText"},
                          {"upgradePriceText", "@Canvas/UpgradePriceText"},
                          {"particles", "templates/mark.json"}}}}});
    WriteText((assets / "scenes/kill_shop.json").string(), Json{{"objects", objects}}.dump(1));

    std::vector<std::pair<int, std::string>> taps;
    for (int k = 0; k < kUpgrades; ++k) taps.push_back({1 + 2 * k, "UpgradeButton"});
    WriteText(dir / "buy.jsonl", TapScript(taps));
}

std::vector<std::string> KillRunArgs(const TempDir& dir, int frames) {
    return {"--headless",
            "--dt",
            "0.02",
            "--assets",
            dir / "assets",
            "--scene",
            "1",
            "--frames",
            std::to_string(frames),
            "--prefs",
            dir / "prefs.json",
            "--script",
            dir / "buy.jsonl",
            "--summary"};
}

// The file as it stands: a JSON object of exactly the two keys, the money
// being what the purchases of that count leave. Anything else fails.
::testing::AssertionResult HoldsAProducedPair(const std::string& path, int& upgrades) {
    Json doc;
    try {
        doc = Json::parse(ReadText(path));
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << path << " is not JSON: " << e.what();
    }
    if (!doc.is_object() || doc.size() != 2 || !doc.contains("Upg") || !doc.contains("Money") ||
        !doc["Upg"].is_number_integer() || !doc["Money"].is_number_integer())
        return ::testing::AssertionFailure() << "not a pair: " << doc.dump();
    upgrades = doc["Upg"].get<int>();
    const int money = doc["Money"].get<int>();
    if (upgrades < 0 || upgrades > kUpgrades || money != MoneyAfter(upgrades))
        return ::testing::AssertionFailure()
               << "no start and no completed purchase leaves " << doc.dump();
    return ::testing::AssertionSuccess();
}

void StartOver(const TempDir& dir) {
    WriteText(dir / "prefs.json", Json{{"Money", kStartMoney}, {"Upg", 0}}.dump());
}

// A kill, unlike a power cut, leaves what was written in the page cache: what
// is under test is the order of the writes and renames, so a folder in memory
// (where there is one) keeps the many runs short without changing it.
fs::path KillFolderBase() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

TEST(ShopProgram, PurchasesKilledAtRandomInstantsNeverSplitTheSavedPair) {
    TempDir dir(KillFolderBase());
    WriteKillAssets(dir);
    const int frames = 2 * kUpgrades + 4;

    // A run that buys nothing and a whole run that buys everything: how long
    // the start and the purchases take sets the range of the kill instants.
    StartOver(dir);
    auto timed = [&](int runFrames) {
        const auto began = std::chrono::steady_clock::now();
        const ProgramRun run = Wait(dir, Spawn(dir, KillRunArgs(dir, runFrames)));
        EXPECT_TRUE(run.Succeeded()) << ReadText(dir / "stderr");
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - began)
            .count();
    };
    const int64_t startUp = timed(1);
    const int64_t purchases = std::max<int64_t>(timed(frames) - startUp, 500);
    ASSERT_EQ(PrefsOnDisk(dir / "prefs.json"),
              (Json{{"Money", MoneyAfter(kUpgrades)}, {"Upg", kUpgrades}}));

    std::mt19937 random(20261224);
    // On a loaded machine a run can finish before its drawn instant; each
    // such run narrows the window, so the kills keep landing.
    int64_t startWindow = startUp;
    int64_t purchaseWindow = purchases;
    auto within = [&random](int64_t window) {
        return std::uniform_int_distribution<int64_t>(0, window)(random);
    };
    int kills = 0, killedMidway = 0;
    StartOver(dir);
    for (int attempt = 0; kills < 220 && attempt < 1000; ++attempt) {
        int before = 0;
        ASSERT_TRUE(HoldsAProducedPair(dir / "prefs.json", before));
        if (before == kUpgrades) {
            StartOver(dir);
            before = 0;
        }
        struct stat file {};
        ASSERT_EQ(stat((dir / "prefs.json").c_str(), &file), 0);
        const ino_t startFile = file.st_ino;

        const pid_t pid = Spawn(dir, KillRunArgs(dir, frames));
        int status = 0;
        bool exited = false;
        if (attempt % 8 == 0) {
            // Some kills come while the program starts and reads the file.
            std::this_thread::sleep_for(std::chrono::microseconds(within(startWindow)));
        } else {
            // The others among the purchases, however slow the machine is
            // today: from the first commit on (each one renames a new file in).
            while (!exited &&
                   (stat((dir / "prefs.json").c_str(), &file) != 0 || file.st_ino == startFile)) {
                exited = waitpid(pid, &status, WNOHANG) == pid;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(within(purchaseWindow)));
        }
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir / "stderr");
        }
        kills += killed ? 1 : 0;
        if (!killed) {
            int64_t& window = attempt % 8 == 0 ? startWindow : purchaseWindow;
            window = std::max<int64_t>(window * 3 / 4, 100);
        }

        int after = 0;
        ASSERT_TRUE(HoldsAProducedPair(dir / "prefs.json", after)) << "after attempt " << attempt;
        ASSERT_GE(after, before) << "a kill lost a purchase";
        if (killed && after > before && after < kUpgrades) ++killedMidway;
    }
    RecordProperty("kills", kills);
    RecordProperty("killedAmongThePurchases", killedMidway);
    EXPECT_GE(kills, 200);
    EXPECT_GT(killedMidway, 0) << "no kill landed among the purchases";

    // The game starts normally on what the kills left, and goes on buying.
    int left = 0;
    ASSERT_TRUE(HoldsAProducedPair(dir / "prefs.json", left));
    const ProgramRun next = Wait(dir, Spawn(dir, KillRunArgs(dir, frames)));
    ASSERT_TRUE(next.Succeeded()) << ReadText(dir / "stderr");
    const Json summary = Summary(next);
    EXPECT_EQ(summary.at("errors"), 0);
    EXPECT_EQ(summary.at("upg"), kUpgrades);
    EXPECT_EQ(summary.at("money"), MoneyAfter(kUpgrades));
    EXPECT_EQ(summary.at("shown"), kUpgrades);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos)
            << "the store found a damaged file: " << entry.path();
}

}  // namespace
}  // namespace haul::shoptest
