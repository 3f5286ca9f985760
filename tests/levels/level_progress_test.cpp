// The level kept with the money: what a finish, a fall and a stored value
// of every kind make of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "levels/LevelProgress.h"
#include "support/HaulRun.h"

namespace {

using haul::Prefs;
using haul::testrun::ReadFile;
using haul::testrun::TempDir;
using Json = nlohmann::json;

// Points the shared Prefs and LevelProgress state at a prefs file in a temporary folder. The order
// matters: dir and log are initialised before the constructor body, so the file can be written and
// messages from opening it are captured, and Reset comes after Open so that no level or try count
// carries over from an earlier test. With empty `stored` no file is written, which stands for a
// first run.
struct Fixture {
    explicit Fixture(const std::string& stored = "") {
        if (!stored.empty()) dir.Write("prefs.json", stored);
        Prefs::Open(dir / "prefs.json");
        LevelProgress::Reset();
    }
    // Reads the file from disk on each call, so the tests see what was really saved and not what
    // Prefs holds in memory.
    Json File() const { return Json::parse(ReadFile(dir / "prefs.json")); }
    TempDir dir{"haul-levels"};
    haul::Log::Capture log;
};

TEST(LevelProgress, AFirstRunPlaysLevelOneAndAFinishCommitsTheMoneyAndTheNextLevelTogether) {
    Fixture f;
    EXPECT_EQ(LevelProgress::Current(), 1);
    LevelProgress::Complete(1, 640);
    const Json file = f.File();
    EXPECT_EQ(file.at("Money"), 640);
    EXPECT_EQ(file.at("Level"), 2);
    EXPECT_EQ(LevelProgress::Current(), 2);
    EXPECT_EQ(LevelProgress::attempt(), 1);
}

// The next level comes from the level passed in, not from the current one: finishing 3 twice
// stores 4, not 5, while the later money, 300, replaces the 200.
TEST(LevelProgress, ASecondFinishOfOneTryStoresTheSameNextLevel) {
    Fixture f(R"({"Money": 100, "Level": 3})");
    LevelProgress::Complete(3, 200);
    LevelProgress::Complete(3, 300);
    EXPECT_EQ(f.File().at("Level"), 4);
    EXPECT_EQ(f.File().at("Money"), 300);
}

// The try count starts at 1, so two falls make it 3; a finish sets it back to 1 and ends the
// retrying.
TEST(LevelProgress, AFallKeepsTheLevelAndCountsTheTry) {
    Fixture f(R"({"Money": 50, "Level": 5})");
    LevelProgress::Fail();
    LevelProgress::Fail();
    EXPECT_EQ(LevelProgress::Current(), 5);
    EXPECT_EQ(LevelProgress::attempt(), 3);
    EXPECT_TRUE(LevelProgress::retrying());
    EXPECT_EQ(f.File().at("Level"), 5);
    LevelProgress::Complete(5, 90);
    EXPECT_FALSE(LevelProgress::retrying());
    EXPECT_EQ(LevelProgress::attempt(), 1);
}

// StartAt changes only what is played: the file still says 2 until level 7 is finished, and then
// it holds 8, not 3.
TEST(LevelProgress, ALevelAskedForIsPlayedWithoutBeingStoredUntilItsFinish) {
    Fixture f(R"({"Level": 2})");
    LevelProgress::StartAt(7);
    EXPECT_EQ(LevelProgress::Current(), 7);
    EXPECT_EQ(f.File().at("Level"), 2);
    LevelProgress::Complete(7, 10);
    EXPECT_EQ(f.File().at("Level"), 8);
    EXPECT_EQ(LevelProgress::Current(), 8);
}

// `stored` is pasted into the JSON as raw text; `plays` is the level expected from it.
struct OddLevel {
    const char* stored;
    int plays;
};

class OddStoredLevel : public testing::TestWithParam<OddLevel> {};

// Current is asked twice to show that the warning is not repeated. The file is compared as text,
// so even rewriting the same values in another layout would fail.
TEST_P(OddStoredLevel, PlaysTheNearestLevelWithOneWarningAndLeavesTheFileAlone) {
    const std::string text = std::string(R"({"Money": 70, "Level": )") + GetParam().stored + "}";
    Fixture f(text);
    EXPECT_EQ(LevelProgress::Current(), GetParam().plays);
    EXPECT_EQ(LevelProgress::Current(), GetParam().plays);
    EXPECT_EQ(f.log.Count("saved progress: \"Level\""), 1);
    EXPECT_EQ(f.log.ErrorCount(), 0) << "a warning, as for the shop's count";
    EXPECT_EQ(ReadFile(f.dir / "prefs.json"), text);
}

// Values below the range play level 1 and those above it kMaxLevel; the two long numbers are the
// limits of a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Values, OddStoredLevel,
                         testing::Values(OddLevel{"0", 1}, OddLevel{"-5", 1},
                                         OddLevel{"-2147483648", 1},
                                         OddLevel{"2147483647", kMaxLevel}));

TEST(LevelProgress, TheLastLevelIsFinishedWithoutRunningPastIt) {
    Fixture f;
    LevelProgress::Complete(kMaxLevel, 1);
    EXPECT_EQ(f.File().at("Level"), kMaxLevel);
}

// A try's draws: the same for the same seed, level and try, and their own
// for each of them, so one level's changes leave the others' numbers alone.
TEST(LevelProgress, EachTryOfEachLevelDrawsFromASeedOfItsOwn) {
    EXPECT_EQ(LevelProgress::TrySeed(1, 5, 1), LevelProgress::TrySeed(1, 5, 1));
    std::set<uint32_t> seeds;
    for (uint32_t seed : {0u, 1u, 2u, 4000000000u})
        for (int level : {1, 2, 13, 40, 1000000})
            for (int attempt : {1, 2, 3})
                seeds.insert(LevelProgress::TrySeed(seed, level, attempt));
    // One seed for each of the 60 combinations: any two that collided would leave the set smaller.
    EXPECT_EQ(seeds.size(), 4u * 5u * 3u);
}

}  // namespace
