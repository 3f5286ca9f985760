// The level checks: the shipped levels keep them, each kind of bad level is
// refused with its file, object and field, moving obstacles are judged over
// their cycle, and the program exits 2 on a bad level as on any bad file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/data/Assets.h"
#include "game/Game.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelCheck.h"
#include "support/HaulRun.h"

namespace {

namespace fs = std::filesystem;
using haul::testrun::ReadFile;
using haul::testrun::TempDir;

class LevelCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { haul::RegisterAllComponents(); }
    // Checks `text` as level file `path`; the message, or "" when it passes.
    std::string Check(const std::string& text, const std::string& path = "levels/test.json") {
        assets.ProvideTemplateText(path, text);
        try {
            CheckLevel(assets, path);
        } catch (const haul::DataError& e) {
            return e.what();
        }
        return "";
    }
    static std::string Fixture(const std::string& name) {
        return ReadFile(std::string(HAUL_TEST_FIXTURES) + "/" + name + ".json");
    }
    haul::AssetDatabase assets{HAUL_TEST_ASSETS};
};

TEST_F(LevelCheckTest, EveryHandMadeLevelKeepsTheRules) {
    int checked = 0;
    for (int n = 1; n <= kMaxHandMadeLevel; ++n) {
        if (!assets.HasTemplate(HandMadeLevelPath(n))) continue;
        EXPECT_NO_THROW(CheckLevel(assets, HandMadeLevelPath(n))) << HandMadeLevelPath(n);
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

TEST_F(LevelCheckTest, EachBadLevelIsRefusedNamingFileObjectAndField) {
    struct Case {
        const char* fixture;
        std::vector<const char*> message;
    };
    const Case cases[] = {
        {"no_endpoint", {"levels/test.json: Level: no EndPoint"}},
        {"finish_without_endpoint", {"levels/test.json: Level/Finish: no EndPoint"}},
        {"two_finishes", {"levels/test.json: Level: EndPoint: 2 finish pieces", "Level/Finish2"}},
        {"unknown_piece", {"levels/test.json: Level/Billboard: no LevelPiece"}},
        {"overlapping",
         {"levels/test.json: Level/Straight1b: position: its footprint overlaps Level/Straight1 "
          "by 7.00",
          "Level/Straight2: position: its footprint overlaps Level/Straight1b by 3.00"}},
        {"crossing", {"Level/Across: position: its footprint overlaps Level/Straight1"}},
        {"gap",
         {"levels/test.json: Level/Finish: position: not reached from the truck's start",
          "Level/Straight0, is 20.00 away"}},
        {"no_start", {"levels/test.json: Level: position: no road piece under the truck's start"}},
        {"blocked",
         {"levels/test.json: Level/BarrierL: position: the widest gap it leaves across "
          "Level/Straight1 is 1.30; the truck needs more than 2.70",
          "Level/BarrierR: position"}},
    };
    for (const Case& c : cases) {
        const std::string message = Check(Fixture(c.fixture));
        for (const char* part : c.message)
            EXPECT_NE(message.find(part), std::string::npos)
                << c.fixture << ": expected \"" << part << "\" in:\n"
                << message;
    }
    // The obstacle off the road blocks nothing.
    EXPECT_EQ(Check(Fixture("blocked")).find("RockOffRoad"), std::string::npos);
}

// A barrier on the right half of Straight1 and a cone on the left: the gap
// between them, against the truck's 2.1 and the 0.6 to spare.
std::string NarrowPass(float coneX, float coneZ = 9) {
    const std::string s = R"({"template": "templates/road/straight.json", )";
    return R"({"object": {"name": "Level", "children": [)" + s +
           R"("name": "Straight0", "position": [0, 0, -1]},)" + s +
           R"("name": "Straight1", "position": [0, 0, 9]},)" + s +
           R"("name": "Straight2", "position": [0, 0, 19]},
  {"template": "templates/road/barrier.json", "name": "Barrier", "position": [2.35, 0, 9]},
  {"template": "templates/road/cone.json", "name": "Cone", "position": [)" +
           std::to_string(coneX) + ", 0, " + std::to_string(coneZ) + R"(]},
  {"template": "templates/road/finish.json", "name": "Finish", "position": [0, 0, 33]}]}})";
}

TEST_F(LevelCheckTest, APassMustBeWiderThanTheTruckWithRoomToSpare) {
    struct Case {
        float coneX, coneZ;
        bool passes;
    } const cases[] = {
        {-2.46f, 9, true},       // a 2.80 pass
        {-2.26f, 9, false},      // 2.60: the truck fits, with too little to spare
        {-2.26f, 12, true},      // the cone stands well after the barrier: each leaves its own gap
        {-2.26f, 10.4f, false},  // near enough to be passed side by side
    };
    for (const Case& c : cases) {
        const std::string message = Check(NarrowPass(c.coneX, c.coneZ));
        EXPECT_EQ(message.empty(), c.passes) << c.coneX << ", " << c.coneZ << ": " << message;
        if (!c.passes) {
            EXPECT_NE(message.find("the widest gap it leaves across Level/Straight1 is 2.60"),
                      std::string::npos)
                << message;
        }
    }
}

// Gates on Straight1 that close right across it at the peak of their swing
// (where the footprint shows them) and slide `travel` back from there and
// `travel` on: an Oscillator on the gate's board, resting `travel` short of
// the middle.
std::string Gates(const std::vector<std::pair<float, float>>& travelAndPhase) {
    const std::string s = R"({"template": "templates/road/straight.json", )";
    std::string text = R"({"object": {"name": "Level", "children": [)" + s +
                       R"("name": "Straight0", "position": [0, 0, -1]},)" + s +
                       R"("name": "Straight1", "position": [0, 0, 9]},)" + s +
                       R"("name": "Straight2", "position": [0, 0, 19]},
  {"template": "templates/road/finish.json", "name": "Finish", "position": [0, 0, 33]})";
    int n = 0;
    for (const auto& [travel, phase] : travelAndPhase) {
        const std::string t = std::to_string(travel), back = std::to_string(-travel);
        text += R"(, {"name": "Gate)" + std::to_string(n++) + R"(", "position": [0, 0, 9],
    "components": [{"type": "LevelPiece", "kind": 2, "footprint": [8, 0.5]}],
    "children": [{"name": "Board", "tag": "Obstacle", "position": [)" +
                back + R"(, 0, 0], "components": [
      {"type": "Oscillator", "move": [)" +
                t + R"(, 0, 0], "period": 4, "phase": )" + std::to_string(phase) + "}]}]}";
    }
    return text + "]}}";
}

TEST_F(LevelCheckTest, AMovingObstacleIsPassableWhenAMomentOfItsCycleLeavesTheGap) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> gates;
        bool passes;
    } const cases[] = {
        {"slides off the road", {{4, 0}}, true},
        {"slides 2 off the middle at most", {{1, 0}}, false},
        {"two from either side, opening together", {{4, 0}, {-4, 0}}, true},
        // Half a cycle apart: one is always across the road.
        {"two from either side, in turn", {{4, 0}, {-4, 0.5f}}, false},
    };
    for (const Case& c : cases) {
        const std::string message = Check(Gates(c.gates));
        EXPECT_EQ(message.empty(), c.passes) << c.what << ": " << message;
        if (!c.passes) {
            EXPECT_NE(message.find("Level/Gate0: position: the widest gap it leaves across "
                                   "Level/Straight1 is"),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("at every moment of its cycle"), std::string::npos) << message;
        }
    }
}

TEST_F(LevelCheckTest, ALevelReplacedUnderItsPathIsCheckedAgain) {
    EXPECT_EQ(Check(NarrowPass(-2.46f)), "");
    EXPECT_EQ(Check(NarrowPass(-2.46f)), "");
    EXPECT_NE(Check(Fixture("no_endpoint")), "");
}

// An assets folder whose level 2 is `fixture` and the rest the real files.
fs::path AssetsWithLevelTwo(const TempDir& dir, const std::string& fixture) {
    const fs::path real = HAUL_TEST_ASSETS, copy = dir.path() / "assets";
    fs::create_directories(copy / "levels");
    for (const auto& entry : fs::directory_iterator(real))
        if (entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), copy / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(real / "levels"))
        if (entry.path().filename() != "02.json")
            fs::create_symlink(entry.path(), copy / "levels" / entry.path().filename());
    fs::copy_file(std::string(HAUL_TEST_FIXTURES) + "/" + fixture + ".json",
                  copy / "levels/02.json");
    return copy;
}

TEST(LevelCheckRun, TheProgramExitsTwoOnABadLevelNamingFileAndField) {
    struct Case {
        const char* fixture;
        const char* message;
    } const cases[] = {
        {"no_endpoint", "levels/02.json: Level: no EndPoint"},
        {"unknown_piece", "levels/02.json: Level/Billboard: no LevelPiece"},
        {"overlapping", "levels/02.json: Level/Straight1b: position: its footprint overlaps"},
    };
    for (const Case& c : cases) {
        TempDir dir("haul-levelcheck");
        const fs::path assets = AssetsWithLevelTwo(dir, c.fixture);
        auto run = haul::testrun::RunHaul({"--headless", "--assets", assets.string(), "--level",
                                           "2", "--frames", "5", "--prefs", dir / "prefs.json"},
                                          dir);
        EXPECT_EQ(run.status, 2) << c.fixture << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.fixture << ": " << run.err;
    }
}

}  // namespace
