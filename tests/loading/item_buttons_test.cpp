// The item buttons of the loading scene: drawn prices and stock, their labels
// and order, and what a press spawns.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "LoadingTestSupport.h"
#include "engine/core/Errors.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "loading/ItemData.h"

namespace haul::loadingtest {
namespace {

// Runs the loading scene on the headless engine and checks the item buttons from the draw of price
// and stock through to the item a press spawns. The manager's parallel lists tie a kind to its
// price, picture, template and button, so the tests use one index for all of them. Some presses go
// through a scripted tap, which needs frames to run, and others call the button's handler directly
// to see its effect before the next frame. Expected stock is read before the press, because the
// press changes it.
constexpr int kSeeds = 200;
constexpr int kHeldItemLayer = 7;
// A spawned item's scale is its template's scale times this, so a template scale of 1 gives 0.6 on
// each axis.
constexpr float kSpawnScale = 0.6f;

// The checks do not stop the test, so one failure still reports the remaining axes.
void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " axis " << i;
}

TEST(ItemButtons, EverySeedGivesOneButtonPerKindWithAPriceAndStockInRange) {
    LoadingScene s;
    std::set<int> prices;
    std::set<int> stocks;
    // Each pass loads the scene again, so the manager and buttons are fetched anew inside the loop
    // and not kept from the seed before.
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        s.Reload(seed);
        TransportManager& m = s.manager();
        const size_t kinds = m.transportableItems.size();
        // The sizes are asserted, not just expected, because the loop below indexes several lists
        // with the same i.
        ASSERT_EQ(kinds, 6u);
        ASSERT_EQ(m.allItemsUis.size(), kinds);
        ASSERT_EQ(m.UIholder->childCount(), static_cast<int>(kinds));
        for (size_t i = 0; i < kinds; ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(i));
            const int price = m.transportableItemsMoney[i];
            ItemsUI& ui = *m.allItemsUis[i];
            EXPECT_EQ(price % 10, 0);
            EXPECT_GE(price, 100);
            EXPECT_LE(price, 690);
            EXPECT_TRUE(ui.Amount() == 1 || ui.Amount() == 2) << ui.Amount();
            EXPECT_EQ(ui.ID, static_cast<int>(i));
            EXPECT_EQ(ui.money, price);
            EXPECT_EQ(ui.moneyText->text, "$" + std::to_string(price));
            EXPECT_EQ(ui.amountText->text, "Amount: " + std::to_string(ui.Amount()));
            EXPECT_EQ(ui.image->sprite, m.transportableItemsImage[i]);
            EXPECT_TRUE(ui.gameObject().activeSelf());
            // Children of UIholder in id order.
            EXPECT_EQ(&m.UIholder->GetChild(static_cast<int>(i))->gameObject(), &ui.gameObject());
            prices.insert(price);
            stocks.insert(ui.Amount());
        }
    }
    // Multiples of 10 from 100 to 690 make (690 - 100) / 10 + 1 = 60 values, so with the range
    // checks above this means that every possible price turned up among the 200 x 6 = 1200 draws.
    EXPECT_EQ(prices.size(), 60u);
    EXPECT_TRUE(prices.count(100));
    EXPECT_TRUE(prices.count(690));
    EXPECT_EQ(stocks, (std::set<int>{1, 2}));
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

TEST(ItemButtons, PressWhileAnItemIsHeldChangesNothing) {
    LoadingScene s;
    s.TapButton(0);
    Transform* held = s.held();
    ASSERT_NE(held, nullptr);
    s.Frames(20);  // the canvas has slid away
    ASSERT_FALSE(s.manager().CanvasAnim->isMoving());
    std::vector<int> stocks;
    for (auto& ui : s.manager().allItemsUis) stocks.push_back(ui->Amount());
    // Counted as well as the spawned list, so that an object made but never listed would still
    // show up.
    const int objects = s.engine->scene().objectCount();

    // The handler is called directly, not by a tap, so the refusal has to come from the code
    // behind the button and not from the canvas having slid away.
    for (int id : {0, 1, 5}) s.button(id).buttonPressed();

    std::vector<int> stocksAfter;
    for (auto& ui : s.manager().allItemsUis) stocksAfter.push_back(ui->Amount());
    EXPECT_EQ(stocksAfter, stocks);
    EXPECT_EQ(s.manager().allSpawnedObjectList.size(), 1u);
    EXPECT_EQ(s.held(), held);
    EXPECT_EQ(s.engine->scene().objectCount(), objects);
    EXPECT_EQ(s.canvasState(), "Hidden");
    EXPECT_FALSE(s.manager().CanvasAnim->isMoving()) << "a trigger fired again";
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

// The root pose written in a template file. (Read from the file rather than
// from a copy: a copy of an item would be a live cargo item in the scene.)
struct TemplatePose {
    Vec3 euler{0};
    Vec3 scale{1};
};

// A key missing from the file leaves the default, no rotation or a scale of 1, in place.
TemplatePose ReadTemplatePose(const std::string& file) {
    std::ifstream in(file);
    nlohmann::json root = nlohmann::json::parse(in).at("object");
    TemplatePose pose;
    auto vec = [](const nlohmann::json& v) {
        return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    };
    if (root.contains("rotation")) pose.euler = vec(root["rotation"]);
    if (root.contains("scale")) pose.scale = vec(root["scale"]);
    return pose;
}

struct SpawnCase {
    const char* name;
    int kind;
    const char* replacementTemplate;  // a fixture put in place of the kind's own, or none
};

class SpawnTest : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(SpawnTest, PressSpawnsAHeldKinematicItemAtTheSpawnPoint) {
    const SpawnCase& c = GetParam();
    LoadingScene s;
    TransportManager& m = s.manager();
    if (c.replacementTemplate)
        m.transportableItems[static_cast<size_t>(c.kind)] =
            s.assets().LoadTemplate(FixturePath(c.replacementTemplate));
    // The spawn point's own rotation must not reach the item.
    m.objSpawnPos->SetEulerAngles({0, 90, 30});
    // Read after the replacement above, so the pose comes from the template that will really be
    // spawned.
    const TemplatePose pose = ReadTemplatePose(
        s.assets().Resolve(m.transportableItems[static_cast<size_t>(c.kind)]->path()));
    const int stock = s.button(c.kind).Amount();

    s.TapButton(c.kind);

    Transform* item = s.held();
    ASSERT_NE(item, nullptr);
    ExpectNear(item->position(), m.objSpawnPos->position(), "position");
    ExpectNear(item->localScale(), pose.scale * kSpawnScale, "scale");
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 for a
    // match; the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(item->rotation(), QuatFromEuler(pose.euler))), 1.0f, 1e-5f);
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_TRUE(item->gameObject().GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(item->gameObject().layer(), kHeldItemLayer);
    EXPECT_EQ(item->gameObject().GetComponent<ItemData>()->Id, c.kind);
    ASSERT_EQ(m.allSpawnedObjectList.size(), 1u);
    EXPECT_EQ(m.allSpawnedObjectList.back().Get(), item);
    EXPECT_EQ(s.button(c.kind).Amount(), stock - 1);
    EXPECT_EQ(s.canvasState(), s.StateOfTrigger("Down"));
    // The tap runs only two frames, so the slide that the trigger started is still under way here.
    EXPECT_TRUE(m.CanvasAnim->isMoving());
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpawnTest,
    ::testing::Values(SpawnCase{"Crate", 0, nullptr}, SpawnCase{"Barrel", 1, nullptr},
                      SpawnCase{"BeachBall", 2, nullptr}, SpawnCase{"GasTank", 3, nullptr},
                      SpawnCase{"Fridge", 4, nullptr}, SpawnCase{"Television", 5, nullptr},
                      SpawnCase{"TiltedTemplate", 2, "tilted_crate.json"}),
    [](const auto& test) { return std::string(test.param.name); });

class StockTest : public ::testing::TestWithParam<int> {};

// With a stock of 1 the press leaves 0 and the button hides; with 2 it leaves 1 and the button
// stays. No frame runs between the press and these checks, which is what makes it "at once".
TEST_P(StockTest, PressTakesOneFromTheStockAndHidesAnEmptyButtonAtOnce) {
    const int stock = GetParam();
    LoadingScene s;
    const int kind = s.KindWithStock(stock);
    // A result of -1 must stop the test here, since the lookup of the button below would throw on
    // it.
    ASSERT_GE(kind, 0) << "seed 7 has no button with stock " << stock;
    ItemsUI& ui = s.button(kind);

    ui.buttonPressed();

    EXPECT_EQ(ui.Amount(), stock - 1);
    EXPECT_EQ(ui.amountText->text, "Amount: " + std::to_string(stock - 1));
    EXPECT_EQ(ui.gameObject().activeSelf(), stock - 1 != 0);
    for (int i = 0; i < 6; ++i)
        if (i != kind) {
            EXPECT_TRUE(s.button(i).gameObject().activeSelf()) << i;
        }

    // The rows close up: three buttons a row (the scene's layout), each row
    // even about the middle, the last one holding what is left.
    s.Frames(1);
    // Heights are rounded to whole pixels to serve as keys, and the map sorts them, so begin() is
    // the row with the smallest y and rbegin() the one with the largest.
    std::map<int, std::vector<float>> rows;  // by the centre's height
    for (auto& b : s.manager().allItemsUis)
        if (b->gameObject().activeSelf()) {
            Vec2 c = b->gameObject().GetComponent<RectTransform>()->ScreenRect().center();
            rows[static_cast<int>(std::lround(c.y))].push_back(c.x);
        }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->second.size(), 3u);
    // Stock 1 hides one of six buttons, leaving 3 + 2; stock 2 hides none, leaving 3 + 3.
    EXPECT_EQ(rows.rbegin()->second.size(), stock == 1 ? 2u : 3u);
    for (const auto& [y, centres] : rows) {
        // Pairs the centres from both ends; each pair must add up to the screen width. Three
        // centres at 194, 540 and 886 give 194 + 886 = 1080, and the middle one pairs with itself,
        // 540 + 540. Two centres at 367 and 713 also give 1080.
        for (size_t i = 0; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] + centres[centres.size() - 1 - i], kScreenWidth, 0.5f) << y;
        for (size_t i = 1; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] - centres[i - 1], 346, 0.5f) << y;
    }
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stocks, StockTest, ::testing::Values(1, 2));

TEST(ItemButtons, GivingStockBackToAnUnknownKindFailsBeforeChangingAnything) {
    LoadingScene s;
    std::vector<int> stocks;
    for (auto& ui : s.manager().allItemsUis) stocks.push_back(ui->Amount());
    // Valid kinds run from 0 to 5, so 6 and -1 are the nearest values outside on either side.
    EXPECT_THROW(s.manager().ItemDropped(6), ArgumentOutOfRangeError);
    EXPECT_THROW(s.manager().ItemDropped(-1), ArgumentOutOfRangeError);
    for (size_t i = 0; i < stocks.size(); ++i)
        EXPECT_EQ(s.manager().allItemsUis[i]->Amount(), stocks[i]);
}

}  // namespace
}  // namespace haul::loadingtest
