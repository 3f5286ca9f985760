// The load meter: its text and bar, and the start-drive button, during the
// loading and after the hand-over to the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "LoadingTestSupport.h"

namespace haul::loadingtest {
namespace {

// At 10 a frame, 100 frames cover a change of 1000. The largest change settled here is 800, which
// takes 80.
constexpr int kSettleFrames = 100;  // longer than any chain of these tests

bool ButtonShown(const LoadingScene& s) {
    return s.meter().startDriveButton->activeSelf();
}
std::string Text(const LoadingScene& s) {
    return s.meter()._text->text;
}
float Fill(const LoadingScene& s) {
    return s.meter()._fillImage->fillAmount();
}

// One sequence of changes and what the meter must show at its end. An empty sequence checks the
// state the scene starts in.
struct MeterCase {
    const char* name;
    std::vector<int> changes;  // each given time to settle before the next
    bool buttonShown;
    const char* text;
};

class MeterTest : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterTest, TotalDecidesTheTextTheBarAndTheButton) {
    const MeterCase& c = GetParam();
    LoadingScene s;
    int total = 0;
    for (int change : c.changes) {
        s.meter().changeCurrentAmount(change);
        total += change;
        s.Frames(kSettleFrames);
    }
    EXPECT_EQ(s.meter().currentAmount, total);
    // The shown amount trails the total while a chain runs, and the two must agree once it has
    // settled.
    EXPECT_EQ(s.meter().shownAmount(), total);
    EXPECT_EQ(Text(s), c.text);
    // The bar stops at full while the text goes on: a total of 600 gives 1.0 beside "600/500", and
    // 490 gives 0.98.
    EXPECT_FLOAT_EQ(Fill(s), std::min(1.0f, static_cast<float>(total) / kLoadTarget));
    EXPECT_EQ(ButtonShown(s), c.buttonShown);
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

// The last two cases show that the button stays once earned: 500 - 300 + 100 ends at 300, below
// the target, with the button still there.
INSTANTIATE_TEST_SUITE_P(
    Totals, MeterTest,
    ::testing::Values(MeterCase{"AtTheStart", {}, false, "0/500"},
                      MeterCase{"JustShort", {490}, false, "490/500"},
                      MeterCase{"AtTheTarget", {500}, true, "500/500"},
                      MeterCase{"TwoHalves", {250, 250}, true, "500/500"},
                      MeterCase{"ShortInTwo", {250, 240}, false, "490/500"},
                      MeterCase{"Above", {600}, true, "600/500"},
                      MeterCase{"LostAfterTheTargetKeepsTheButton", {500, -100}, true, "400/500"},
                      MeterCase{"LostBelowThenBackUp", {500, -300, 100}, true, "300/500"}),
    [](const auto& test) { return std::string(test.param.name); });

// No frame runs in this test, so the button must follow the total itself and not the amount
// counted up on screen. 490 falls short, and 10 more makes exactly 500.
TEST(LoadMeter, ButtonShowsInTheCallThatReachesTheTarget) {
    LoadingScene s;
    s.meter().changeCurrentAmount(490);
    EXPECT_FALSE(ButtonShown(s));
    s.meter().changeCurrentAmount(10);
    EXPECT_TRUE(ButtonShown(s));
}

TEST(LoadMeter, AFallCountsDownInStepsOfTenWithTheTextAStepBelowTheBar) {
    LoadingScene s;
    s.meter().changeCurrentAmount(250);
    s.Frames(kSettleFrames);

    s.meter().changeCurrentAmount(-120);
    EXPECT_EQ(Text(s), "250/500") << "nothing shows before the first step";
    for (int i = 1; i <= 12; ++i) {
        s.Frames(1);
        // The fill is a fraction of 500 held as a float, so it is rounded to get back the whole
        // amount.
        const int bar = static_cast<int>(std::lround(Fill(s) * kLoadTarget));
        EXPECT_EQ(bar, 250 - 10 * i) << "frame " << i;
        // Frame 1 has the bar at 240 and the text at 230. In frame 11 they are at 140 and 130, and
        // in frame 12 the bar reaches 130 while the text stays there, as it must not pass the
        // total.
        EXPECT_EQ(std::stoi(Text(s)), i < 12 ? bar - 10 : 130) << "frame " << i;
    }
    // More frames than the twelve steps need, to show that the count stops at 130.
    s.Frames(5);
    EXPECT_EQ(Text(s), "130/500");
    EXPECT_EQ(s.meter().shownAmount(), 130);
}

TEST(LoadMeter, ChainsStartedTogetherRunSideBySideAndLandOnTheTotal) {
    LoadingScene s;
    s.meter().changeCurrentAmount(100);
    s.meter().changeCurrentAmount(150);
    // Two chains: 20 a frame, so short of the 25 frames one chain would take.
    s.Frames(14);
    // At 20 a frame, twelve frames give 240 and the thirteenth reaches 250, so 14 are enough.
    EXPECT_EQ(Text(s), "250/500");
    EXPECT_EQ(s.meter().shownAmount(), 250);
    // The long wait would expose a chain that kept counting past the shared total.
    s.Frames(kSettleFrames);
    EXPECT_EQ(Text(s), "250/500");
    EXPECT_FLOAT_EQ(Fill(s), 0.5f);
}

TEST(LoadMeter, AfterTheHandOverLossesStillCountDownAndTheButtonNeverReturns) {
    LoadingScene s;
    // Above the target, so that the button is there to be tapped.
    s.meter().changeCurrentAmount(700);
    s.Frames(kSettleFrames);
    ASSERT_TRUE(ButtonShown(s));
    s.Tap("StartDriveButton");
    ASSERT_TRUE(s.manager().driveReady);
    ASSERT_FALSE(ButtonShown(s));

    struct Step {
        // Changes add up from 700: 600, then 900, then 100. Only the last is below the target, and
        // its bar is 100 / 500 = 0.2.
        int change;
        const char* text;
        float fill;
    };
    // Still above the target, then up again, then below it.
    for (const Step& step :
         {Step{-100, "600/500", 1.0f}, Step{300, "900/500", 1.0f}, Step{-800, "100/500", 0.2f}}) {
        s.meter().changeCurrentAmount(step.change);
        for (int i = 0; i < kSettleFrames; ++i) {
            // Frames run one at a time with a check after each, because a button that came back
            // for a moment would be missed by a check at the end.
            s.Frames(1);
            ASSERT_FALSE(ButtonShown(s)) << "shown again after the change of " << step.change;
        }
        EXPECT_EQ(Text(s), step.text);
        EXPECT_FLOAT_EQ(Fill(s), step.fill);
    }
    EXPECT_EQ(s.meter().currentAmount, 100);
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

}  // namespace
// The total is working state, refused in scene data, but prices and drops
// come from code too: it holds at the int range's ends instead of wrapping,
// and the count-up stops there.
TEST(LoadMeter, ATotalAtTheIntLimitSaturatesInsteadOfWrapping) {
    LoadingScene s;
    s.meter().changeCurrentAmount(INT_MAX - 5);
    // The true sum would be 95 above INT_MAX, so the total holds at the limit.
    s.meter().changeCurrentAmount(100);
    EXPECT_EQ(s.meter().currentAmount, INT_MAX);
    // Only a few frames: counting up to this total in steps of 10 would take far too long to wait
    // for.
    s.Frames(3);
    EXPECT_GE(s.meter().shownAmount(), 0) << "the count-up wrapped";
    s.meter().changeCurrentAmount(-100);
    // What was cut off at the limit is not remembered: the fall starts from INT_MAX, not from the
    // larger true sum.
    EXPECT_EQ(s.meter().currentAmount, INT_MAX - 100);
    // The first of these brings the total to -101, still in range. The second would go below
    // INT_MIN and is held there.
    s.meter().changeCurrentAmount(INT_MIN);
    s.meter().changeCurrentAmount(INT_MIN);
    EXPECT_EQ(s.meter().currentAmount, INT_MIN);
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

TEST(SaturatingAdd, HoldsAtTheEndsOfTheIntRange) {
    EXPECT_EQ(SaturatingAdd(2, 3), 5);
    EXPECT_EQ(SaturatingAdd(INT_MAX, 1), INT_MAX);
    // Reaches the limit exactly, without passing it, so nothing is cut off.
    EXPECT_EQ(SaturatingAdd(INT_MAX - 1, 1), INT_MAX);
    EXPECT_EQ(SaturatingAdd(INT_MIN, -1), INT_MIN);
    // Operands of opposite sign can't overflow, so even the two extremes must give their exact
    // sum.
    EXPECT_EQ(SaturatingAdd(INT_MIN, INT_MAX), -1);
    EXPECT_EQ(SaturatingAdd(-10, 10), 0);
}

}  // namespace haul::loadingtest
