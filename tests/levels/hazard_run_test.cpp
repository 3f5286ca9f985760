// The bot drives a level with sliding gates, loose planks and narrow passes
// through the player's input path and reaches the shop without touching a
// gate: it watches the gates move and keeps clear of where they reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HaulRun.h"

namespace haul {
namespace {

using namespace testrun;

TEST(HazardRun, TheBotPassesTheGatesOfLevelEight) {
    TempDir dir;
    for (const char* seed : {"1", "2"}) {
        SCOPED_TRACE(seed);
        std::string tag = std::string("seed") + seed;
        Outcome run = RunHaul(
            {"--headless", "--autoplay", "--dt", "0.02", "--summary", "--assets", HAUL_TEST_ASSETS,
             "--level", "8", "--seed", seed, "--prefs", dir / (tag + "-prefs.json")},
            dir, Tagged(tag));
        ASSERT_TRUE(run.Succeeded()) << run.err;
        nlohmann::json s = run.Summary();
        ASSERT_TRUE(s.is_object()) << run.out;
        EXPECT_EQ(s["errors"], 0);
        EXPECT_EQ(s["level"], 9);
        EXPECT_EQ(s["autoplay"]["results"][0]["outcome"], "shop") << run.out;
        // A knock-back logs one line per item thrown.
        EXPECT_EQ(run.err.find("ForceApplied"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace haul
