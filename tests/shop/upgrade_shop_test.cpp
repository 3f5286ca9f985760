// The shop in the real scene 1, driven by taps on its buttons: the labels,
// the purchases and what they store, the elements shown, and the bursts.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "ShopTestSupport.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"

namespace haul::shoptest {
namespace {

// The prices of the real scene, and how many upgrades they sell.
std::vector<int> ScenePrices() {
    // Builds a complete scene for the call and returns a copy of its list, so the result outlives
    // the scene it came from.
    ShopScene scene;
    scene.Build();
    return scene.shop().Prices;
}

// Adds up what the first `count` purchases cost: for prices 40 and 90, a count of 1 gives 40.
// `count` is not checked here and must lie between 0 and the size of the list.
int PriceSum(const std::vector<int>& prices, int count) {
    return std::accumulate(prices.begin(), prices.begin() + count, 0);
}

// Kept apart from the error count, so a test can demand exactly one warning and still no errors,
// as StoredCount does.
int WarningLines(const ShopScene& scene) {
    return scene.log.Count("warning");
}

TEST(ShopScene, SellsAtLeastSevenUpgradesAtRisingPrices) {
    const std::vector<int> prices = ScenePrices();
    // Eight prices sell seven upgrades, because the last entry is never charged. This is an assert
    // so that prices[0] is not read from an empty list further down.
    ASSERT_GE(prices.size(), 8u);
    for (size_t i = 1; i < prices.size(); ++i) EXPECT_GT(prices[i], prices[i - 1]) << i;
    // With the strict rise checked above, a positive first price makes the whole list positive, so
    // each purchase really takes money.
    EXPECT_GT(prices[0], 0);
}

// ---- first visit --------------------------------------------------------

struct FirstVisitCase {
    // Becomes the case's part of the test name through the lambda given to the suite, so it must
    // be unique and made of letters and digits only.
    const char* name;
    std::optional<std::vector<int>> prices;  // none: the scene's own
    std::string priceLabel;                  // empty: "$" + the first price
};

class FirstVisit : public ::testing::TestWithParam<FirstVisitCase> {};

// Checks the same labels and elements twice, before and after a press that cannot be paid for, so
// a refused press that changed what is shown would be caught.
TEST_P(FirstVisit, ShowsNoMoneyTheFirstPriceAndNoElement) {
    const FirstVisitCase& c = GetParam();
    ShopScene scene;
    scene.Open(c.prices);  // no file: neither key is stored
    const std::vector<int>& prices = scene.shop().Prices;
    // The one-price case brings its own label: a list of one sells no upgrades, so that shop is
    // maxed before the first press and shows "MAX" instead of "$500".
    const std::string expectedPrice = c.priceLabel.empty() ? Dollars(prices[0]) : c.priceLabel;

    EXPECT_EQ(scene.moneyText(), "$0");
    EXPECT_EQ(scene.priceText(), expectedPrice);
    EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(scene.shop().Items.size(), 0));
    EXPECT_EQ(scene.shop().upgradesBought(), 0);
    EXPECT_EQ(scene.shop().money(), 0);

    // With no money nothing can be bought, and the shop's start stores nothing.
    scene.TapUpgrade();
    // The extra frames give a delayed write or log line time to appear before the checks below.
    scene.Frames(10);
    EXPECT_EQ(scene.moneyText(), "$0");
    EXPECT_EQ(scene.priceText(), prices.size() == 1 ? "MAX" : expectedPrice);
    EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(scene.shop().Items.size(), 0));
    // Null is expected rather than zeroes: a shop that stored Money 0 and Upg 0 here would leave
    // an object and fail.
    EXPECT_TRUE(PrefsOnDisk(scene.prefsPath()).is_null());
    EXPECT_EQ(scene.log.ErrorCount(), 0);
    EXPECT_EQ(WarningLines(scene), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shop, FirstVisit,
    ::testing::Values(FirstVisitCase{"ScenePrices", std::nullopt, ""},
                      FirstVisitCase{"TwoPrices", std::vector<int>{40, 90}, ""},
                      FirstVisitCase{"OnePrice", std::vector<int>{500}, "MAX"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- the price threshold ------------------------------------------------

struct MoneyCase {
    const char* name;
    // An offset instead of an amount, so the cases stay on either side of the threshold when the
    // scene's prices change.
    int moneyAbovePrice;  // money = first price + this
    bool buys;
};

class PriceThreshold : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(PriceThreshold, BuysOnlyWithMoneyStrictlyAboveThePrice) {
    const MoneyCase& c = GetParam();
    ShopScene scene;
    // Read from a separate scene, because the money has to be stored before the tested scene
    // opens.
    const int price = ScenePrices()[0];
    const int money = price + c.moneyAbovePrice;
    scene.StorePrefs({{"Money", money}});
    // Taken before the scene opens, so a change made by the shop's start would show up as well as
    // one made by the press.
    const std::string before = ReadText(scene.prefsPath());
    scene.Open();
    const size_t items = scene.shop().Items.size();
    // Drops what was logged while opening, so that the count of zero lines at the end is about the
    // press alone.
    scene.log.Clear();

    scene.TapUpgrade();
    scene.Frames(5);

    if (c.buys) {
        EXPECT_EQ(scene.moneyText(), Dollars(money - price));
        EXPECT_EQ(scene.priceText(), Dollars(scene.shop().Prices[1]));
        EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(items, 1));
        // Compares the whole stored object, so a stray key fails too. Upg was not stored before
        // and appears with the first purchase. In the OneAboveLeavesOne case the money left is
        // exactly 1.
        EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", money - price}, {"Upg", 1}}));
        EXPECT_EQ(scene.Roots("UpgradeBurst").size(), 1u);
    } else {
        EXPECT_EQ(scene.moneyText(), Dollars(money));
        EXPECT_EQ(scene.priceText(), Dollars(price));
        EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(items, 0));
        EXPECT_EQ(ReadText(scene.prefsPath()), before) << "a refused press stores nothing";
        EXPECT_TRUE(scene.Roots("UpgradeBurst").empty());
    }
    EXPECT_EQ(scene.log.lines().size(), 0u) << "a press logs nothing either way";
}

INSTANTIATE_TEST_SUITE_P(Shop, PriceThreshold,
                         ::testing::Values(MoneyCase{"OneShort", -1, false},
                                           MoneyCase{"EqualToThePrice", 0, false},
                                           MoneyCase{"OneAboveLeavesOne", 1, true},
                                           MoneyCase{"WellAbove", 500, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A hand-edited negative amount reads as 0 (the file keeps it until written).
TEST(ShopPurchases, NegativeStoredMoneyReadsAsZeroAndBuysNothing) {
    ShopScene scene;
    scene.StorePrefs({{"Money", -40}, {"Upg", 2}});
    scene.Open();
    scene.TapUpgrade();
    EXPECT_EQ(scene.moneyText(), "$0");
    EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", -40}, {"Upg", 2}}));
}

// Money at the int range's ends never wraps: a price the scene data could
// not hold (set here in code) saturates the money instead of overflowing it.
TEST(ShopPurchases, MoneyArithmeticAtTheIntRangesEndsSaturates) {
    // One row per purchase. `after` is money minus price held within int: 5 - INT_MIN would be
    // 2147483653, which is above INT_MAX (2147483647), so INT_MAX is expected.
    struct Case {
        const char* name;
        int money;
        int price;
        int after;
    };
    const Case cases[] = {
        {"price at the int minimum", 5, INT_MIN, INT_MAX},
        {"price just above it", 5, -2147483647, INT_MAX},
        {"price 0 with all the money", INT_MAX, 0, INT_MAX},
        {"highest price short of the money", INT_MAX, INT_MAX - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopScene scene;
        scene.StorePrefs({{"Money", c.money}});
        // The second price is there only to make the first one sellable, since a list of one entry
        // sells nothing.
        scene.Open(std::vector<int>{c.price, 10});
        scene.TapUpgrade();
        EXPECT_EQ(scene.shop().money(), c.after);
        EXPECT_EQ(scene.moneyText(), Dollars(c.after));
        // Upg 1 proves that the purchase happened. In the row with price 0 the money is INT_MAX
        // before and after, so the money alone could not tell.
        EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", c.after}, {"Upg", 1}}));
    }
}

// The rows include results that just fit as well as ones that must be held: -1 - INT_MAX is
// exactly INT_MIN, while 0 - INT_MIN is one more than INT_MAX. That last one also rules out
// subtracting by negating `b`, as -INT_MIN is not an int.
TEST(MoneyMath, SaturatingSumsAndDifferencesHoldAtTheEnds) {
    struct Case {
        int a, b, sum, difference;
    };
    const Case cases[] = {
        {1, 2, 3, -1},
        {INT_MAX, 1, INT_MAX, INT_MAX - 1},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1},
        {INT_MIN, 1, INT_MIN + 1, INT_MIN},
        {0, INT_MIN, INT_MIN, INT_MAX},
        {-1, INT_MAX, INT_MAX - 1, INT_MIN},
        {INT_MAX, INT_MIN, -1, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(haul::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(haul::SaturatingSub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

// ---- the whole sequence -------------------------------------------------

TEST(ShopPurchases, ExactlyOneFewerPurchasesThanPricesThenMaxAtOnce) {
    ShopScene scene;
    // Must be more than the sum of all prices but the last, or a later press would be refused and
    // the loop would fail.
    const int start = 100000;
    scene.StorePrefs({{"Money", start}});
    scene.Open();
    const std::vector<int> prices = scene.shop().Prices;
    const int n = static_cast<int>(prices.size());
    const size_t items = scene.shop().Items.size();

    // `k` is the number of purchases once the tap is done: purchase k charges prices[k - 1], and
    // the label then shows prices[k]. With ten prices k runs from 1 to 9, and the ninth purchase
    // brings "MAX".
    for (int k = 1; k <= n - 1; ++k) {
        scene.TapUpgrade();
        // Worked out from the starting amount each time, not from the previous label, so a wrong
        // charge cannot carry over into the expected value.
        const int money = start - PriceSum(prices, k);
        EXPECT_EQ(scene.shop().upgradesBought(), k);
        EXPECT_EQ(scene.moneyText(), Dollars(money)) << "purchase " << k;
        // The label turns to "MAX" with the purchase of the last upgrade, not
        // a press later: the last entry of the list is never charged.
        EXPECT_EQ(scene.priceText(), k < n - 1 ? Dollars(prices[static_cast<size_t>(k)]) : "MAX")
            << "purchase " << k;
        EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(items, static_cast<size_t>(k)));
        // Checked inside the loop because each purchase has to reach the disk by itself, not just
        // the last one.
        EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", money}, {"Upg", k}}));
    }

    const std::string stored = ReadText(scene.prefsPath());
    const std::string money = scene.moneyText();
    for (int extra = 0; extra < 3; ++extra) scene.TapUpgrade();
    EXPECT_EQ(scene.priceText(), "MAX");
    EXPECT_EQ(scene.moneyText(), money);
    EXPECT_EQ(scene.shop().upgradesBought(), n - 1);
    EXPECT_EQ(ReadText(scene.prefsPath()), stored) << "a maxed shop stores nothing";
    // Counts finished bursts as well, since the shop does not remove them. The three extra presses
    // must have added none.
    EXPECT_EQ(scene.Roots("UpgradeBurst").size(), static_cast<size_t>(n - 1));
    EXPECT_EQ(scene.log.ErrorCount(), 0);
}

TEST(ShopPurchases, ScenePricesBeyondTheElementsFailThePressWithoutTakingTheMoney) {
    ShopScene scene;
    scene.StorePrefs({{"Money", 100000}});
    scene.Build();
    const size_t items = scene.shop().Items.size();
    // One price more than the elements can show: the last purchase has no element.
    std::vector<int> prices(items + 2, 10);
    // Replaced between Build and the first frame, so the shop has not yet run a frame with the
    // scene's own list.
    scene.shop().Prices = prices;
    scene.Frames(1);
    for (size_t k = 0; k < items; ++k) scene.TapUpgrade();
    const std::string stored = ReadText(scene.prefsPath());
    // Establishes that the purchases with an element went through without errors, so the single
    // error counted below belongs to the last press.
    ASSERT_EQ(scene.log.ErrorCount(), 0);

    // The press is affordable, at a price of 10 with most of the 100000 left, so it is the missing
    // element that stops it and not the money.
    scene.TapUpgrade();
    EXPECT_EQ(scene.log.ErrorCount(), 1) << "the missing element is logged as a failure";
    EXPECT_EQ(ReadText(scene.prefsPath()), stored);
    EXPECT_EQ(scene.shop().upgradesBought(), static_cast<int>(items));
}

// ---- returning to the shop ----------------------------------------------

class ReturnVisit : public ::testing::TestWithParam<int> {};

TEST_P(ReturnVisit, ShowsTheBoughtElementsAtOnceAtFullSize) {
    const int k = GetParam();
    ShopScene scene;
    scene.StorePrefs({{"Money", 30}, {"Upg", k}});
    scene.Build();
    const size_t items = scene.shop().Items.size();
    std::vector<Vec3> designed;
    // The sizes are recorded before the first frame, while no pop-in has had a chance to change
    // them.
    for (size_t i = 0; i < items; ++i) designed.push_back(scene.item(i).transform().localScale());
    scene.Frames(1);

    EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(items, static_cast<size_t>(k)));
    const std::vector<int>& prices = scene.shop().Prices;
    // The same rule as k < n - 1, written as an addition so that the unsigned size is not
    // subtracted from. With ten prices, k = 8 still shows prices[8], and k = 9 gives 10 < 10,
    // which is false, so "MAX".
    EXPECT_EQ(scene.priceText(), static_cast<size_t>(k) + 1 < prices.size()
                                     ? Dollars(prices[static_cast<size_t>(k)])
                                     : "MAX");
    EXPECT_EQ(scene.moneyText(), "$30");
    // Sixty frames of 0.02 s make 1.2 s, longer than a whole pop-in, so one started by mistake
    // would have left its mark on the values below.
    scene.Frames(60);
    for (size_t i = 0; i < items; ++i) {
        EXPECT_FALSE(scene.popIn(i).enabled()) << "element " << i << " pops in only when bought";
        // An elapsed time of exactly 0 tells a pop-in that never ran from one that ran and was
        // then switched off.
        EXPECT_EQ(scene.popIn(i).elapsed(), 0.0f);
        EXPECT_EQ(scene.item(i).transform().localScale(), designed[i]) << "element " << i;
    }
    EXPECT_TRUE(scene.Roots("UpgradeBurst").empty());
    EXPECT_EQ(WarningLines(scene), 0);
}

// With ten prices, 8 is the last count that still has a price to show and 9 is the first that is
// maxed.
INSTANTIATE_TEST_SUITE_P(Shop, ReturnVisit, ::testing::Values(1, 2, 5, 8, 9));

// ---- the burst and the pop-in of a purchase -----------------------------

TEST(ShopPurchases, BurstIsOneUnitAboveTheElementWithTheTemplatesRotationAndNoParent) {
    ShopScene scene;
    scene.StorePrefs({{"Money", 100000}});
    scene.Build();
    // A truck moved and turned, so the element's world position is not its local one.
    Transform& truck = scene.item(0).transform().parent()->gameObject().transform();
    truck.SetPosition({3, 0.5f, -2});
    truck.SetEulerAngles({0, 90, 0});
    // A template with a known tilt and a root name of its own: a burst that lost the template's
    // rotation would fail the comparison below.
    scene.shop().particles = scene.assets().LoadTemplate(HAUL_TEST_FIXTURES "/tilted_burst.json");
    scene.Frames(1);

    scene.TapUpgrade();
    scene.TapUpgrade();
    // The loop below pairs bursts[i] with element i, so it relies on the roots being listed in the
    // order of the purchases.
    const std::vector<GameObject*> bursts = scene.Roots("TiltedBurst");
    ASSERT_EQ(bursts.size(), 2u);
    const Quat tilt = QuatFromEuler({30, 45, 10});
    for (size_t i = 0; i < 2; ++i) {
        const Transform& burst = bursts[i]->transform();
        EXPECT_EQ(burst.parent(), nullptr);
        const Vec3 expected = scene.item(i).transform().position() + Vec3(0, 1, 0);
        EXPECT_LT(glm::length(burst.position() - expected), 1e-4f)
            << FormatVector(burst.position()) << " vs " << FormatVector(expected);
        // A quaternion and its negative describe the same rotation, so the sign of the dot product
        // is dropped. The limit allows a difference of about half a degree.
        EXPECT_GT(std::abs(glm::dot(burst.rotation(), tilt)), 1 - 1e-5f);
    }

    // The shop never removes them; the bursts themselves end.
    scene.Frames(150);
    // Asserted first, because the loop below would pass without checking anything if the bursts
    // were gone.
    ASSERT_EQ(scene.Roots("TiltedBurst").size(), 2u);
    for (GameObject* b : scene.Roots("TiltedBurst"))
        EXPECT_FALSE(b->GetComponent<ParticleSystem>()->isPlaying());
}

TEST(ShopPurchases, TheScenesBurstPlaysAndEndsOnItsOwn) {
    ShopScene scene;
    scene.StorePrefs({{"Money", 1000}});
    scene.Open();
    scene.TapUpgrade();
    std::vector<GameObject*> bursts = scene.Roots("UpgradeBurst");
    ASSERT_EQ(bursts.size(), 1u);
    auto* particles = bursts[0]->GetComponent<ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    // Shows that the burst did start; otherwise the check after 150 frames would also hold for one
    // that never played.
    EXPECT_TRUE(particles->isPlaying());
    scene.Frames(150);
    EXPECT_FALSE(particles->isPlaying());
}

TEST(ShopPurchases, BoughtElementPopsInFromSmallToItsDesignedSize) {
    ShopScene scene;
    scene.StorePrefs({{"Money", 1000}});
    scene.Build();
    const Vec3 designed = scene.item(0).transform().localScale();
    scene.Frames(1);

    // Queued by hand instead of through TapUpgrade, because the checks below need the state right
    // at the end of the frame in which the click arrives.
    scene.platform->QueueTap(scene.engine->frameCount(), "UpgradeButton");
    scene.Frames(2);  // the click comes with the release, in the second frame
    ASSERT_TRUE(scene.item(0).activeSelf());
    ASSERT_TRUE(scene.popIn(0).enabled());
    EXPECT_FLOAT_EQ(scene.popIn(0).elapsed(), 0.02f) << "the first frame counts its delta";
    const AnimationCurve& curve = scene.popIn(0)._animationCurve;
    const Vec3 first = scene.item(0).transform().localScale();
    // The size shown is the designed size times the curve's value at the elapsed time, here 0.02
    // s.
    EXPECT_LT(glm::length(first - designed * curve.Evaluate(0.02f)), 1e-5f);
    EXPECT_LT(first.x, designed.x * 0.5f) << "it starts small";

    // The largest size seen, as a multiple of the designed one: 1 is the designed size, and
    // anything above it is overshoot.
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        scene.Frames(1);
        largest = std::max(largest, scene.item(0).transform().localScale().x / designed.x);
    }
    EXPECT_GT(largest, 1.05f) << "an overshoot on the way";
    EXPECT_LT(glm::length(scene.item(0).transform().localScale() - designed), 1e-5f);
    EXPECT_GE(scene.popIn(0).elapsed(), 1.0f);
    // The clock must stop with the frame that reaches one second. If it ran on, the 61 frames
    // since the purchase would bring it to 1.22. The small extra term allows for rounding in the
    // float sum.
    EXPECT_LT(scene.popIn(0).elapsed(), 1.0f + 0.02f + 1e-5f);
}

// ---- a stored count the prices cannot index ------------------------------

struct StoredCountCase {
    const char* name;
    int stored;
    int counted;  // the count the shop goes by, for the scene's ten prices
    bool warns;
};

class StoredCount : public ::testing::TestWithParam<StoredCountCase> {};

TEST_P(StoredCount, OutOfRangeIsClampedWithOneWarningAndLeftStored) {
    const StoredCountCase& c = GetParam();
    ShopScene scene;
    // Has to be above the price at each count that is not maxed, here prices[0] and prices[4], for
    // the press below to buy.
    const int money = 5000;
    scene.StorePrefs({{"Money", money}, {"Upg", c.stored}});
    scene.Open();
    const std::vector<int>& prices = scene.shop().Prices;
    ASSERT_EQ(prices.size(), 10u) << "the cases are written for the scene's ten prices";
    const size_t items = scene.shop().Items.size();
    // The highest usable count is one less than the number of prices: 9 for ten prices.
    const bool maxed = c.counted == static_cast<int>(prices.size()) - 1;

    EXPECT_EQ(scene.shop().upgradesBought(), c.counted);
    EXPECT_EQ(scene.shownItems(), ShopScene::FirstShown(items, static_cast<size_t>(c.counted)));
    EXPECT_EQ(scene.priceText(), maxed ? "MAX" : Dollars(prices[static_cast<size_t>(c.counted)]));
    EXPECT_EQ(WarningLines(scene), c.warns ? 1 : 0);
    if (c.warns) {
        EXPECT_TRUE(scene.log.Contains(std::to_string(c.stored))) << "the warning names the value";
    }
    scene.Frames(20);
    EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", money}, {"Upg", c.stored}}))
        << "the start leaves the stored value as it is";

    scene.TapUpgrade();
    if (maxed) {
        // A press on a maxed shop does not write the clamped count back either: a stored 14 is
        // still 14 afterwards.
        EXPECT_EQ(PrefsOnDisk(scene.prefsPath()), (Json{{"Money", money}, {"Upg", c.stored}}));
        EXPECT_EQ(scene.priceText(), "MAX");
    } else {
        const int price = prices[static_cast<size_t>(c.counted)];
        // A purchase counts on from the clamped value and replaces the stored one: -1 is read as
        // 0, so after the press Upg is 1, not 0.
        EXPECT_EQ(PrefsOnDisk(scene.prefsPath()),
                  (Json{{"Money", money - price}, {"Upg", c.counted + 1}}));
        EXPECT_EQ(scene.shownItems(),
                  ShopScene::FirstShown(items, static_cast<size_t>(c.counted) + 1));
    }
    EXPECT_EQ(WarningLines(scene), c.warns ? 1 : 0) << "one warning, at the start only";
    EXPECT_EQ(scene.log.ErrorCount(), 0);
}

// The rows sit on both sides of each limit, -1 and 0 below, 9 and 10 above, and at both ends of
// int, where careless arithmetic on the count would overflow.
INSTANTIATE_TEST_SUITE_P(Shop, StoredCount,
                         ::testing::Values(StoredCountCase{"Zero", 0, 0, false},
                                           StoredCountCase{"Middle", 4, 4, false},
                                           StoredCountCase{"Maxed", 9, 9, false},
                                           StoredCountCase{"MinusOne", -1, 0, true},
                                           StoredCountCase{"MostNegative", INT_MIN, 0, true},
                                           StoredCountCase{"OnePastMax", 10, 9, true},
                                           StoredCountCase{"FromALongerList", 14, 9, true},
                                           StoredCountCase{"Largest", INT_MAX, 9, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace haul::shoptest
