// The roads made past the hand-made levels: the same number makes the same
// road, numbers make roads of their own, every made road keeps the level
// checks, the difficulty rises to a plateau, and a made level is placed and
// logged once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "game/Game.h"
#include "levels/LevelCatalog.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelProgress.h"

namespace {

class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override { haul::RegisterAllComponents(); }
    haul::AssetDatabase assets{HAUL_TEST_ASSETS};
};

TEST_F(GeneratorTest, TheSameNumberMakesTheSameRoadAndEachNumberItsOwn) {
    // Made in another order, and in other assets: nothing but the number counts.
    haul::AssetDatabase other{HAUL_TEST_ASSETS};
    const uint64_t later = GenerateLevel(other, 40).digest;
    const uint64_t first = GenerateLevel(other, 13).digest;
    EXPECT_EQ(GenerateLevel(assets, 13).digest, first);
    EXPECT_EQ(GenerateLevel(assets, 40).digest, later);
    EXPECT_EQ(LevelDigest(GenerateLevelText(13)), LevelDigest(GenerateLevelText(13)));
    EXPECT_EQ(GenerateLevelText(77), GenerateLevelText(77));

    std::set<uint64_t> digests;
    for (int n = 13; n <= 500; ++n) digests.insert(LevelDigest(GenerateLevelText(n)));
    EXPECT_EQ(digests.size(), 500u - 13u + 1u);
    // A sub-seed makes another road of the same number.
    EXPECT_NE(GenerateLevelText(13, 0), GenerateLevelText(13, 1));
}

TEST_F(GeneratorTest, EveryMadeLevelFrom2To500KeepsTheChecks) {
    // From 13 on past the hand-made levels; below that for a number whose
    // file is missing.
    int retried = 0;
    for (int n = 2; n <= 500; ++n) {
        GeneratedLevel level;
        ASSERT_NO_THROW(level = GenerateLevel(assets, n)) << "level " << n;
        EXPECT_EQ(level.path, GeneratedLevelPath(n));
        if (level.attempt > 0) ++retried;
        // The road is what was asked for: its length, and a finish at the end.
        EXPECT_GE(level.figures.roadLength, DifficultyOf(n).roadLength) << n;
        // The last turn and run may go past it, no further.
        EXPECT_LE(level.figures.roadLength, DifficultyOf(n).roadLength + 100) << n;
    }
    // A retry is a safety net, not how roads are made.
    EXPECT_LE(retried, 10);
}

TEST_F(GeneratorTest, DifficultyRisesToAPlateau) {
    for (int n = 2; n <= 600; ++n) {
        const LevelDifficulty a = DifficultyOf(n - 1), b = DifficultyOf(n);
        EXPECT_GE(b.roadLength, a.roadLength) << n;
        EXPECT_GE(b.obstaclePercent, a.obstaclePercent) << n;
        EXPECT_GE(b.spurs, a.spurs) << n;
        EXPECT_GE(b.backToBackPercent, a.backToBackPercent) << n;
        EXPECT_LE(b.maxRun, a.maxRun) << n;
        EXPECT_LE(b.narrowestPass, a.narrowestPass) << n;
        EXPECT_GE(b.planksPercent, a.planksPercent) << n;
        EXPECT_GE(b.narrowPercent, a.narrowPercent) << n;
        EXPECT_GE(b.tightPercent, a.tightPercent) << n;
        EXPECT_GE(b.gatePercent, a.gatePercent) << n;
        EXPECT_GE(b.plankLift, a.plankLift) << n;
    }
    const LevelDifficulty at13 = DifficultyOf(13), top = DifficultyOf(kPlateauLevel);
    EXPECT_GT(top.roadLength, at13.roadLength);
    EXPECT_GT(top.obstaclePercent, at13.obstaclePercent);
    EXPECT_GT(top.spurs, at13.spurs);
    EXPECT_LT(top.narrowestPass, at13.narrowestPass);
    EXPECT_GT(top.plankLift, at13.plankLift);
    // The narrowest pass stays wider than the truck with room to spare.
    EXPECT_GT(top.narrowestPass, 2700);
    // Planks that rise 0.4 throw the truck off the road (the bot falls on
    // most plank stretches); 0.3 still leaves it on.
    EXPECT_LE(top.plankLift, 300);
    const LevelDifficulty far = DifficultyOf(kMaxLevel);
    EXPECT_EQ(far.roadLength, top.roadLength);
    EXPECT_EQ(far.obstaclePercent, top.obstaclePercent);
    EXPECT_EQ(far.narrowestPass, top.narrowestPass);
    EXPECT_EQ(far.plankLift, top.plankLift);

    // The made roads follow: more hazards, more spurs and tighter turning
    // on levels 33-40 than on 13-20, and no more again at 200-207.
    auto made = [](int from) {
        RoadFigures sum;
        for (int n = from; n < from + 8; ++n) {
            RoadFigures f;
            GenerateLevelText(n, 0, &f);
            sum.roadLength += f.roadLength;
            sum.obstacles += f.obstacles;
            sum.spurs += f.spurs;
            sum.bends += f.bends;
            sum.straights += f.straights;
            sum.tightBends += f.tightBends;
            sum.narrows += f.narrows;
            sum.planks += f.planks;
            sum.gates += f.gates;
        }
        return sum;
    };
    const RoadFigures early = made(13), late = made(33), plateau = made(200);
    EXPECT_GT(late.roadLength, early.roadLength);
    // More obstacles, and more of the road is a hazard (obstacles, loose
    // planks, narrow bridges: they share the straights).
    EXPECT_GT(late.obstacles, early.obstacles);
    auto hazards = [](const RoadFigures& f) { return f.obstacles + f.planks + f.narrows; };
    EXPECT_GT(hazards(late) * early.roadLength, hazards(early) * late.roadLength);
    EXPECT_GT(late.spurs, early.spurs);
    EXPECT_GT(late.bends * early.straights, early.bends * late.straights);
    // Tight bends, narrow bridges, loose planks and sliding gates all come
    // more often.
    EXPECT_GT(late.tightBends * early.bends, early.tightBends * late.bends);
    EXPECT_GT(late.narrows * early.straights, early.narrows * late.straights);
    EXPECT_GT(late.planks * early.straights, early.planks * late.straights);
    EXPECT_GT(late.gates, early.gates);
    EXPECT_GT(early.tightBends, 0);
    EXPECT_GT(early.narrows, 0);
    EXPECT_LT(std::abs(plateau.roadLength - late.roadLength), late.roadLength / 10);
}

TEST_F(GeneratorTest, NoNarrowPassStandsOnALoneStraightBetweenTwoTurns) {
    // Out of a turn the truck is still turning; a narrow pass in the far half
    // of a straight with the next turn right after it leaves no room to line
    // up (level 49 was such a road, and the bot could not get through). A
    // narrow pass is a barrier and cones on one straight.
    struct Piece {
        std::string templ;
        double x, z;
    };
    auto straight = [](const std::string& t) {
        return t == "templates/road/straight.json" || t == "templates/road/planks.json" ||
               t == "templates/road/narrow.json";
    };
    auto bend = [](const std::string& t) {
        return t == "templates/road/bend.json" || t == "templates/road/bend_tight.json";
    };
    int passes = 0;
    for (int n = 13; n <= 500; ++n) {
        std::vector<Piece> road, barriers, cones;
        const auto level = nlohmann::json::parse(GenerateLevelText(n));
        for (const auto& child : level.at("object").at("children")) {
            const std::string t = child.value("template", "");
            if (!child.contains("position")) continue;
            const Piece p{t, child.at("position").at(0).get<double>(),
                          child.at("position").at(2).get<double>()};
            if (straight(t) || bend(t)) road.push_back(p);
            if (t == "templates/road/barrier.json") barriers.push_back(p);
            if (t == "templates/road/cone.json") cones.push_back(p);
        }
        auto on = [&](const Piece& o) {
            size_t best = 0;
            for (size_t i = 1; i < road.size(); ++i)
                if (std::hypot(road[i].x - o.x, road[i].z - o.z) <
                    std::hypot(road[best].x - o.x, road[best].z - o.z))
                    best = i;
            return best;
        };
        for (const Piece& b : barriers) {
            const size_t i = on(b);
            bool narrow = false;
            for (const Piece& c : cones) narrow = narrow || on(c) == i;
            if (!narrow || !straight(road[i].templ)) continue;
            ++passes;
            EXPECT_FALSE(i > 0 && i + 1 < road.size() && bend(road[i - 1].templ) &&
                         bend(road[i + 1].templ))
                << "level " << n << ": a narrow pass at (" << b.x << ", " << b.z << ")";
        }
    }
    EXPECT_GT(passes, 100);  // the rule is tried, not idle
}

TEST_F(GeneratorTest, TheTextIsALevelOfTheKnownPiecesWithItsOwnLook) {
    const auto level = nlohmann::json::parse(GenerateLevelText(21));
    int finishes = 0, spurs = 0, obstacles = 0;
    std::set<std::string> names;
    for (const auto& child : level.at("object").at("children")) {
        EXPECT_TRUE(names.insert(child.at("name").get<std::string>()).second) << child.dump();
        const std::string templ = child.value("template", "");
        finishes += templ == "templates/road/finish.json";
        spurs += templ == "templates/road/edge.json";
        obstacles += templ == "templates/road/barrier.json" ||
                     templ == "templates/road/cone.json" || templ == "templates/road/rock.json" ||
                     templ == "templates/road/sliding_gate.json";
    }
    EXPECT_EQ(finishes, 1);
    EXPECT_GE(spurs, 1);
    // Every board of every plank stretch swings as high as the level asks.
    int planks = 0;
    const double lift = DifficultyOf(21).plankLift / 1000.0;
    for (const auto& child : level.at("object").at("children")) {
        if (child.value("template", "") != "templates/road/planks.json") continue;
        ++planks;
        for (int i = 0; i < 8; ++i)
            EXPECT_DOUBLE_EQ(child.at("overrides")
                                 .at("Plank" + std::to_string(i) + ":Oscillator")
                                 .at("move")
                                 .at(1)
                                 .get<double>(),
                             lift)
                << child.dump();
    }
    EXPECT_GT(planks, 0);
    EXPECT_GT(obstacles, 3);
    // Levels differ in their light and water.
    std::set<std::string> looks;
    for (int n = 13; n < 33; ++n) {
        const auto j = nlohmann::json::parse(GenerateLevelText(n));
        std::string look;
        for (const auto& child : j.at("object").at("children"))
            if (child.at("name") == "Sun" || child.at("name") == "Water")
                look += child.at("components").at(0).dump();
        looks.insert(look);
    }
    EXPECT_GE(looks.size(), 5u);
}

TEST_F(GeneratorTest, APlacedLevelPastTheHandMadeOnesIsMadeOnceAndLogsItsDigest) {
    haul::Log::Capture log;
    const std::string path = PrepareLevel(assets, 57);
    EXPECT_EQ(path, GeneratedLevelPath(57));
    EXPECT_EQ(PrepareLevel(assets, 57), path);
    const std::string line =
        "level 57: generated road " + DigestText(LevelDigest(GenerateLevelText(57)));
    EXPECT_EQ(log.Count(line), 1) << line;
    // A hand-made file of a number is played as it is.
    EXPECT_EQ(PrepareLevel(assets, 1), HandMadeLevelPath(1));
}

TEST_F(GeneratorTest, ALongSessionKeepsOnlyTheRoadItPlaysNow) {
    haul::Log::Capture log;
    PrepareLevel(assets, 57);
    const std::string next = PrepareLevel(assets, 58);
    EXPECT_TRUE(assets.HasTemplate(next));
    EXPECT_FALSE(assets.HasTemplate(GeneratedLevelPath(57)));
    // Played again, the level that was let go is made again, the same road.
    EXPECT_EQ(PrepareLevel(assets, 57), GeneratedLevelPath(57));
    EXPECT_FALSE(assets.HasTemplate(next));
    EXPECT_EQ(
        log.Count("level 57: generated road " + DigestText(LevelDigest(GenerateLevelText(57)))), 2);
    // A hand-made level leaves the made one alone: it is not in the way.
    PrepareLevel(assets, 1);
    EXPECT_TRUE(assets.HasTemplate(GeneratedLevelPath(57)));
}

}  // namespace
