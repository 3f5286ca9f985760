// Dragging the held item with scripted touches and dropping it on the truck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LoadingTestSupport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "loading/ItemData.h"

namespace haul::loadingtest {
namespace {

constexpr int kHeldItemLayer = 7;
const Vec3 kMarkerParking{20, 20, 20};

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance,
                const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " axis " << i;
}

// The info lines logged; in these scenes they are only the ones that say
// what lies under the held item, one per frame while an item is held.
std::vector<std::string> InfoLines(const Log::Capture& log) {
    std::vector<std::string> out;
    for (const LogLine& l : log.lines())
        if (l.level == LogLevel::Info) out.push_back(l.text);
    return out;
}

int MeterText(const FillBarController& meter) {
    return std::stoi(meter._text->text);
}
int MeterBar(const FillBarController& meter) {
    return static_cast<int>(std::lround(meter._fillImage->fillAmount() * kLoadTarget));
}

TEST(DragAndDrop, ReleaseWithNoLandingPlaceBelowKeepsTheItemHeldWhereItIs) {
    LoadingScene s;
    s.log.Clear();
    s.TapButton(0);
    Transform* item = s.held();
    ASSERT_NE(item, nullptr);
    s.Frames(20);
    const int stock = s.button(0).Amount();
    // Beside the truck: nothing to land on below.
    const Vec3 beside = item->position() + Vec3(0, 0, -3);

    s.DragHeldOver(beside);

    // Held from the tap's second frame on: 1 + 20 + 3 frames over nothing.
    EXPECT_EQ(InfoLines(s.log), std::vector<std::string>(24, "no rayHit"));
    EXPECT_EQ(s.held(), item);
    ExpectNear(item->position(), beside, 1e-3f, "position");
    EXPECT_FALSE(s.mover().dragging());
    EXPECT_TRUE(item->gameObject().GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(item->gameObject().layer(), kHeldItemLayer);
    EXPECT_EQ(s.meter().currentAmount, 0);
    EXPECT_EQ(s.meter()._text->text, "0/500");
    EXPECT_EQ(s.canvasState(), s.StateOfTrigger("Down"));
    EXPECT_FALSE(s.manager().CanvasAnim->isMoving()) << "a trigger fired on the release";
    EXPECT_EQ(s.button(0).Amount(), stock);
    EXPECT_EQ(s.mover()._lineRenderer->GetPosition(1), Vec3(0));
    ExpectNear(s.mover().targetSphere->position(), kMarkerParking, 0, "marker");

    // No second item while this one is held.
    s.TapButton(1);
    EXPECT_EQ(s.held(), item);
    EXPECT_EQ(s.manager().allSpawnedObjectList.size(), 1u);

    // The next touch goes on dragging the same item, and over the bed it drops.
    s.DragHeldOver(kOverBed);
    EXPECT_EQ(s.held(), nullptr);
    EXPECT_FALSE(item->gameObject().GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

class DropTest : public ::testing::TestWithParam<int> {};

TEST_P(DropTest, DragOverTheBedAndReleaseDropsTheItemOntoIt) {
    const int kind = GetParam();
    LoadingScene s;
    const int price = s.manager().transportableItemsMoney[static_cast<size_t>(kind)];
    s.log.Clear();
    s.TapButton(kind);
    GameObject& item = s.held()->gameObject();
    const int stock = s.button(kind).Amount();
    auto& rb = *item.GetComponent<Rigidbody>();

    s.DragHeldOver(kOverBed, /*release=*/false);
    s.Frames(1);  // the downward ray now starts over the bed
    ASSERT_TRUE(s.mover().canDrop());
    const Vec3 landing{kOverBed.x, kBedFloorTop, kOverBed.z};
    ExpectNear(s.mover()._lineRenderer->GetPosition(0), item.transform().position(), 1e-3f,
               "aim from");
    ExpectNear(s.mover()._lineRenderer->GetPosition(1), landing, 1e-3f, "aim to");
    ExpectNear(s.mover().targetSphere->position(), landing + Vec3(0, 0.25f, 0), 1e-3f, "marker");
    EXPECT_EQ(s.meter().currentAmount, 0);

    s.Release();

    EXPECT_EQ(s.held(), nullptr);
    EXPECT_EQ(item.layer(), 0);
    EXPECT_FALSE(rb.isKinematic());
    EXPECT_EQ(s.canvasState(), s.StateOfTrigger("Up"));
    EXPECT_EQ(s.meter().currentAmount, price);
    // One line per held frame, from the spawn to the release: the two frames
    // at the spawn point and the one whose ray ran before the move see
    // nothing; the last two see the bed.
    EXPECT_EQ(InfoLines(s.log), (std::vector<std::string>{"no rayHit", "no rayHit", "no rayHit",
                                                          "BedFloor", "BedFloor"}));

    // The meter counts up in steps of 10 a frame, the text a step ahead of
    // the bar, and lands on the price. (The bar is full from 500 on.)
    auto barAt = [](int amount) { return std::min(amount, kLoadTarget); };
    const size_t steps = static_cast<size_t>(price / 10);
    for (size_t i = 0; i < steps + 5; ++i) {
        s.Frames(1);
        const int step = 10 * static_cast<int>(std::min(i + 1, steps));
        EXPECT_EQ(MeterBar(s.meter()), barAt(step)) << "frame " << i;
        EXPECT_EQ(MeterText(s.meter()), i + 1 < steps ? step + 10 : price) << "frame " << i;
    }
    EXPECT_EQ(s.meter()._text->text, std::to_string(price) + "/500");

    // It settles on the bed, between the rails, and stays cargo. (The ball
    // never quite stops rolling, so its place is what counts.)
    s.Frames(200);
    const Vec3 p = item.transform().position();
    EXPECT_GT(p.y, kBedFloorTop);
    EXPECT_LT(p.y, 2.5f);
    EXPECT_LT(std::abs(p.x), 1.0f);
    EXPECT_GT(p.z, -2.25f);
    EXPECT_LT(p.z, 0.77f);
    EXPECT_EQ(ItemData::lostCount, 0);
    ASSERT_EQ(s.manager().allSpawnedObjectList.size(), 1u);
    EXPECT_EQ(s.manager().allSpawnedObjectList[0].Get(), &item.transform());
    EXPECT_EQ(s.button(kind).Amount(), stock);
    EXPECT_EQ(s.meter().currentAmount, price);
    // Nothing held: no more landing lines, the aim line and marker put away.
    EXPECT_EQ(InfoLines(s.log).size(), 5u);
    EXPECT_EQ(s.mover()._lineRenderer->GetPosition(0), Vec3(0));
    EXPECT_EQ(s.mover()._lineRenderer->GetPosition(1), Vec3(0));
    ExpectNear(s.mover().targetSphere->position(), kMarkerParking, 0, "marker");

    // The next press spawns a new item.
    s.TapButton(kind == 0 ? 1 : 0);
    ASSERT_NE(s.held(), nullptr);
    EXPECT_NE(s.held(), &item.transform());
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DropTest, ::testing::Range(0, 6));

TEST(DragAndDrop, DroppingAnItemWhoseBodyWasRemovedFailsAsAnErrorAndKeepsItHeld) {
    LoadingScene s;
    // A catalogue entry that strips its own rigid body once it exists.
    s.manager().transportableItems[0] =
        s.assets().LoadTemplate(FixturePath("crate_without_body.json"));
    s.TapButton(0);
    Transform* item = s.held();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->gameObject().GetComponent<Rigidbody>(), nullptr);
    ASSERT_EQ(s.log.ErrorCount(), 0);

    s.DragHeldOver(kOverBed);

    EXPECT_EQ(s.log.ErrorCount(), 1);
    EXPECT_TRUE(s.log.Contains("Rigidbody"));
    EXPECT_EQ(s.held(), item);
    EXPECT_EQ(s.meter().currentAmount, 0);
    EXPECT_EQ(s.canvasState(), s.StateOfTrigger("Down"));
}

struct HeightCase {
    const char* name;
    float aboveBed;  // the held item's height over the bed floor's top
    bool drops;
};

class LandingReachTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(LandingReachTest, ATapAnywhereDropsTheItemOnlyWithinTenUnitsOfTheBed) {
    const HeightCase& c = GetParam();
    LoadingScene s;
    s.TapButton(0);
    Transform* item = s.held();
    item->SetPosition({kOverBed.x, kBedFloorTop + c.aboveBed, kOverBed.z});
    s.Frames(1);

    // Press and let go without moving, away from the UI.
    s.platform->QueueDown(s.frame(), {540, 600});
    s.Frames(1);
    s.Release();

    EXPECT_EQ(s.held() == nullptr, c.drops);
    EXPECT_EQ(s.meter().currentAmount, c.drops ? s.manager().transportableItemsMoney[0] : 0);
    EXPECT_EQ(item->gameObject().layer(), c.drops ? 0 : kHeldItemLayer);
    EXPECT_EQ(s.log.Contains("BedFloor"), c.drops);
}

INSTANTIATE_TEST_SUITE_P(Heights, LandingReachTest,
                         ::testing::Values(HeightCase{"JustWithin", 9.9f, true},
                                           HeightCase{"JustBeyond", 10.1f, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace haul::loadingtest
