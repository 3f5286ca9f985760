// Cargo that lands on the ground tagged "Respawn" is lost, once, through a
// real contact; other contacts change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoadingTestSupport.h"
#include "engine/core/Collision.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "loading/ItemData.h"

namespace haul::loadingtest {
namespace {

constexpr int kDestroyFrames = 100;  // 2 s at 0.02 s a frame

// Remembers the objects its own object began to touch.
class ContactRecorder : public Component {
    HAUL_COMPONENT(ContactRecorder)
  public:
    // Stores a copy of the other object's name on each new contact. The same name can appear more
    // than once, and names stay readable whatever happens to the object touched.
    void OnCollisionEnter(const Collision& c) override { touched.push_back(c.gameObject->name()); }
    bool Touched(const std::string& name) const {
        return std::find(touched.begin(), touched.end(), name) != touched.end();
    }
    std::vector<std::string> touched;
};

// Matches by the address of the item's transform, because the cargo list holds transforms and not
// game objects.
bool InCargo(const LoadingScene& s, const GameObject* item) {
    for (const Ref<Transform>& t : s.manager().allSpawnedObjectList)
        if (t.Get() == &item->transform()) return true;
    return false;
}

// A static block on the ground beside the truck, with a tag.
GameObject* Block(LoadingScene& s, const std::string& name, const std::string& tag,
                  const Vec3& at) {
    GameObject* o = s.engine->scene().CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale({3, 1, 3});
    o->AddComponent<BoxCollider>();
    return o;
}

// Lifts a dropped item off the truck and lets it fall beside it.
void PushOff(GameObject* item, float x = 3.5f) {
    // Sets the position directly, with no push or speed given, so the fall and the contact that
    // follows are left to the physics step. Callers vary x to choose the landing place.
    item->transform().SetPosition({x, 2.0f, -0.75f});
}

// Runs frames until `done` holds; the number of frames run, or -1.
template <class Done>
int RunUntil(LoadingScene& s, Done done, int maxFrames = 200) {
    // A frame runs before the first check, so a condition that already holds still returns 1. Any
    // result above 0 therefore means success, which is what the callers assert.
    for (int i = 1; i <= maxFrames; ++i) {
        s.Frames(1);
        if (done()) return i;
    }
    return -1;
}

// One run of the loss test. With afterHandOver set, the cargo is handed to the drive before the
// item falls.
struct LossCase {
    const char* name;
    bool afterHandOver;
};

class LossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossTest, ItemThatLandsOnTheGroundIsLostOnceAndDestroyedTwoSecondsLater) {
    LoadingScene s;
    // A kind with a single unit is needed: placing it empties the stock and hides the button, so
    // the loss has to bring back both the count and the button.
    const int kind = s.KindWithStock(1);
    ASSERT_GE(kind, 0);
    const int price = s.manager().transportableItemsMoney[static_cast<size_t>(kind)];
    GameObject* item = s.PlaceOnBed(kind);
    // Lets the count-up end before the loss. Prices go up to 690, which takes 69 frames at 10 a
    // frame, so 80 are enough.
    s.Frames(80);
    ASSERT_EQ(s.meter().currentAmount, price);
    ASSERT_FALSE(s.button(kind).gameObject().activeSelf());
    if (GetParam().afterHandOver) {
        s.manager().StartDrivingGame();
        // The hand-over makes the item a child of araba. That gives the later check for a null
        // parent its meaning, since an item starts without a parent.
        ASSERT_EQ(item->transform().parent(), &*s.manager().araba);
    }
    // Added only once the item lies on the bed, so that the landing there is over before recording
    // starts.
    auto* ears = item->AddComponent<ContactRecorder>();
    // Turns false when the object is destroyed, so the end of the item can be tested without
    // touching the raw pointer again.
    Ref<GameObject> ref(item);

    PushOff(item);
    // The counter is static, so the lambda captures nothing. The test relies on it being 0 when
    // the scene starts.
    ASSERT_GT(RunUntil(s, [] { return ItemData::lostCount > 0; }), 0) << "never lost";

    EXPECT_TRUE(ears->Touched("Ground"));
    EXPECT_EQ(ItemData::lostCount, 1);
    EXPECT_EQ(s.button(kind).Amount(), 1);
    EXPECT_EQ(s.button(kind).amountText->text, "Amount: 1");
    EXPECT_TRUE(s.button(kind).gameObject().activeSelf());
    EXPECT_FALSE(InCargo(s, item));
    EXPECT_TRUE(s.manager().allSpawnedObjectList.empty());
    // The total falls back at once, while the text needs frames to count down. That is why the
    // text is checked only after the long wait below.
    EXPECT_EQ(s.meter().currentAmount, 0);
    EXPECT_EQ(item->transform().parent(), nullptr);

    // Alive until 2 s after the loss, gone after.
    s.Frames(kDestroyFrames - 5);
    EXPECT_TRUE(ref) << "destroyed early";
    // 95 frames have run since the loss, more than the 69 that the dearest item needs to count
    // down to 0.
    EXPECT_EQ(s.meter()._text->text, "0/500");
    EXPECT_EQ(ItemData::lostCount, 1);
    // 95 + 6 = 101 frames, one past the 100 after which the item is due to go.
    s.Frames(6);
    EXPECT_FALSE(ref) << "still there 2 s after the loss";
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, LossTest,
                         ::testing::Values(LossCase{"DuringLoading", false},
                                           LossCase{"AfterTheHandOver", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CargoLoss, LaterContactsWithTheGroundChangeNothing) {
    LoadingScene s;
    // Stands at x 7, well away from the first fall at x 3.5, so the loss comes from the scene's
    // own ground.
    Block(s, "OtherGround", "Respawn", {7, 0.5f, -0.75f});
    GameObject* item = s.PlaceOnBed(0);
    auto* ears = item->AddComponent<ContactRecorder>();
    PushOff(item);
    ASSERT_GT(RunUntil(s, [] { return ItemData::lostCount > 0; }), 0);
    // Stock and total are read after the first loss, so they already include its refund. Further
    // contacts must leave them exactly here.
    const int stock = s.button(0).Amount();
    const int meter = s.meter().currentAmount;

    // Dropped again on the same ground, then on another "Respawn" object.
    ears->touched.clear();
    // The lost item lives for another 100 frames, and both further contacts have to come within
    // that time. The recorder has just been emptied, so the wait below needs a new touch and can't
    // be met by the first one.
    PushOff(item);
    ASSERT_GT(RunUntil(s, [&] { return ears->Touched("Ground"); }), 0);
    item->transform().SetPosition({7, 2.5f, -0.75f});
    ASSERT_GT(RunUntil(s, [&] { return ears->Touched("OtherGround"); }), 0);

    EXPECT_EQ(ItemData::lostCount, 1);
    EXPECT_EQ(s.button(0).Amount(), stock);
    EXPECT_EQ(s.meter().currentAmount, meter);
    EXPECT_TRUE(s.manager().allSpawnedObjectList.empty());
    EXPECT_EQ(s.log.ErrorCount(), 0);
}

TEST(CargoLoss, TwoItemsOfOneKindLostGiveTwoUnitsBack) {
    LoadingScene s;
    const int kind = s.KindWithStock(2);
    ASSERT_GE(kind, 0);
    // The two places differ in x and z, so the second item does not come down on the first.
    GameObject* first = s.PlaceOnBed(kind, {-0.45f, 3.2f, -1.5f});
    GameObject* second = s.PlaceOnBed(kind, {0.45f, 3.2f, 0});
    ASSERT_EQ(s.button(kind).Amount(), 0);
    ASSERT_FALSE(s.button(kind).gameObject().activeSelf());

    // Different x values keep the items from landing on each other, since each must touch the
    // ground itself to count.
    PushOff(first, 3.5f);
    PushOff(second, 6.0f);
    // Waits for both losses: one refund alone would already show the button again, but with a
    // stock of 1.
    ASSERT_GT(RunUntil(s, [] { return ItemData::lostCount == 2; }), 0);

    EXPECT_EQ(s.button(kind).Amount(), 2);
    EXPECT_TRUE(s.button(kind).gameObject().activeSelf());
    EXPECT_TRUE(s.manager().allSpawnedObjectList.empty());
    EXPECT_EQ(s.meter().currentAmount, 0);
}

TEST(CargoLoss, ContactWithAnObstacleChangesNothing) {
    LoadingScene s;
    Block(s, "Rock", "Obstacle", {5, 0.5f, -0.75f});
    const int price = s.manager().transportableItemsMoney[0];
    GameObject* item = s.PlaceOnBed(0);
    const int stock = s.button(0).Amount();
    auto* ears = item->AddComponent<ContactRecorder>();

    // Placed straight above the rock, so that the rock is what it meets first.
    item->transform().SetPosition({5, 2.5f, -0.75f});
    ASSERT_GT(RunUntil(s, [&] { return ears->Touched("Rock"); }), 0);
    // Extra frames, so that a late loss or a slide off the rock would show in the checks below.
    s.Frames(50);

    // Guards the test's own setup: an item that rolled on to the ground would be lost for that
    // reason, and the checks below would say nothing about obstacles.
    EXPECT_FALSE(ears->Touched("Ground")) << "it fell off the obstacle";
    EXPECT_EQ(ItemData::lostCount, 0);
    EXPECT_TRUE(InCargo(s, item));
    EXPECT_EQ(s.button(0).Amount(), stock);
    EXPECT_EQ(s.meter().currentAmount, price);
}

}  // namespace
}  // namespace haul::loadingtest
