// Floating values over the world and the payout count on the finish banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeelTestSupport.h"
#include "loading/ItemData.h"

namespace haul::feeltest {
namespace {

using loadingtest::kOverBed;

// Frames until `done` holds; false if it never does within `max`.
template <class Done>
bool RunUntil(DrivingScene& s, Done done, int max = 200) {
    // The condition is tested before each frame, so one that already holds costs no frame, and the
    // loop stops on the very frame that makes it true. It is asked once more after the loop so
    // that the last of the `max` frames counts too; `done` must therefore be free of side effects.
    for (int i = 0; i < max && !done(); ++i) s.Frames(1);
    return done();
}

TEST(FloatingValues, AnItemLandingAboardShowsPlusItsPriceRisingFromWhereItLanded) {
    Feel f;
    DrivingScene& s = *f.s;
    // Button 2 and entry 2 of the price list below have to stay the same item.
    s.TapButton(2);
    GameObject* item = &s.held()->gameObject();
    const auto* feedback = item->GetComponent<CargoFeedback>();
    const int price = s.manager().transportableItemsMoney[2];
    s.DragHeldOver(kOverBed);
    EXPECT_EQ(f.values().liveCount(), 0) << "nothing before it lands";
    // Stopping on the landing frame itself matters: the checks below on height and alpha allow
    // only for a label that has barely started.
    ASSERT_TRUE(RunUntil(s, [&] { return feedback->landed(); }));

    // Null for several live labels as well as for none, so the assertion also proves that the
    // landing showed one value and not two.
    const FloatingValues::Label* label = f.OnlyLiveLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text->text, "+$" + std::to_string(price));
    EXPECT_EQ(label->text->color, f.values().gainColor);
    EXPECT_LT(glm::distance(label->world, item->transform().position()), 1e-4f)
        << "from the item, where it landed";
    // Screen y grows downwards here, so a label that has risen has a smaller y than its spot. `at`
    // is a copy, kept to measure the rise against after more frames.
    const Vec3 spot = f.camera().WorldToScreenPoint(label->world);
    const Vec2 at = label->rect->position();
    EXPECT_NEAR(at.x, spot.x, 0.5f);
    EXPECT_GE(spot.y - at.y, 0.0f);
    EXPECT_LT(spot.y - at.y, 40.0f) << "at the spot, just starting to rise";
    EXPECT_GT(label->rect->alpha, 0.99f);

    s.Frames(20);
    EXPECT_LT(label->rect->position().y, at.y - 60) << "rises";
    // The label is a slot of the pool and outlives its own showing, which is why it can still be
    // read once it is no longer live.
    s.Frames(40);
    EXPECT_FALSE(label->live) << "gone after about a second";
    EXPECT_TRUE(label->text->text.empty());
    EXPECT_EQ(label->rect->alpha, 0.0f);

    // Later contacts of the same item (it is pushed about the bed) show nothing.
    item->GetComponent<Rigidbody>()->SetVelocity({0, -6, 0});
    s.Frames(30);
    EXPECT_EQ(f.values().liveCount(), 0);
}

TEST(FloatingValues, AnItemLostShowsMinusItsPriceInRedWhereItFellAndBuzzes) {
    Feel f;
    DrivingScene& s = *f.s;
    GameObject* item = s.PlaceOnBed(0);
    const int price = s.manager().transportableItemsMoney[0];
    // Without this wait the gain from the landing would still be live beside the loss, and
    // OnlyLiveLabel would return null.
    s.Frames(100);  // the landing's value has gone
    ASSERT_EQ(f.values().liveCount(), 0);
    const int buzzes = f.buzzes();
    item->transform().SetPosition({3.5f, 2.0f, -0.75f});  // off the side, onto the ground
    ASSERT_TRUE(RunUntil(s, [&] { return f.values().liveCount() > 0; }));
    const FloatingValues::Label* label = f.OnlyLiveLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text->text, "\u2212$" + std::to_string(price));
    EXPECT_EQ(label->text->color, f.values().lossColor);
    EXPECT_EQ(ItemData::lostCount, 1);
    EXPECT_LT(label->world.y, 1.0f) << "down on the ground, where it was lost";
    EXPECT_EQ(f.buzzes(), buzzes + 1);
    EXPECT_EQ(f.s->platform->lastVibration().seconds, Vibration::kLost.seconds);
    // The run is short enough for the first loss to be still on show, so a second one from a
    // bounce would make the count 2.
    s.Frames(30);
    EXPECT_EQ(f.values().liveCount(), 1) << "lost once: the bounces on the ground add nothing";
}

TEST(FloatingValues, ShowsTheSignedMoneyFromAFixedPoolTakingTheOldestWhenAllAreBusy) {
    Feel f;
    FloatingValues& v = f.values();
    struct Case {
        int amount;
        const char* text;
        bool gain;
    };
    // The loss texts begin with U+2212, the true minus sign, not the ASCII hyphen, and large sums
    // carry no thousands separator.
    const Case cases[] = {{430, "+$430", true},
                          {-430, "\u2212$430", false},
                          {10, "+$10", true},
                          {-1000000, "\u2212$1000000", false}};
    for (const Case& c : cases) {
        v.Show(c.amount, {0, 1, 0});
        // No frame runs between the calls, so nothing expires and the slots fill from 0 upwards:
        // after the third Show the live count is 3 and the newest value sits in slot 2.
        const FloatingValues::Label& shown = v.labels()[static_cast<size_t>(v.liveCount() - 1)];
        EXPECT_EQ(shown.text->text, c.text);
        EXPECT_EQ(shown.text->color, c.gain ? v.gainColor : v.lossColor) << c.text;
    }
    const size_t pool = v.labels().size();
    ASSERT_EQ(pool, static_cast<size_t>(v.poolSize));
    // Four labels are live already, so the first poolSize - 4 calls use up the free slots and the
    // last four take slots 0 to 3. With a pool of 12, say, i = 8 is the first to take over and
    // slot 0 ends with +$180.
    for (int i = 0; i < v.poolSize; ++i) v.Show(100 + 10 * i, {0, 1, 0});
    EXPECT_EQ(v.labels().size(), pool) << "the pool never grows";
    EXPECT_EQ(v.liveCount(), v.poolSize);
    // The four values shown first were the oldest: their labels were taken.
    EXPECT_EQ(v.labels()[0].text->text, "+$" + std::to_string(100 + 10 * (v.poolSize - 4)));
}

TEST(FloatingValues, HoldStillWhileTheAppIsPaused) {
    Feel f;
    DrivingScene& s = *f.s;
    f.values().Show(250, {0, 1.5f, 0});
    s.Frames(10);
    const FloatingValues::Label* label = f.OnlyLiveLabel();
    ASSERT_NE(label, nullptr);
    const float age = label->age;
    const Vec2 at = label->rect->position();
    s.platform->QueuePause(s.frame(), true);
    // Far more frames than a label lives for, so one that went on ageing through the pause would
    // be gone by now.
    s.Frames(200);
    EXPECT_EQ(label->age, age);
    EXPECT_EQ(label->rect->position(), at);
    EXPECT_TRUE(label->live);
    s.platform->QueuePause(s.frame(), false);
    s.Frames(100);
    EXPECT_FALSE(label->live);
}

TEST(Payout, CountsFromZeroToTheDeliveredTotalBeforeTheShopLoadsWithTheLostValueBeside) {
    Feel f;
    DrivingScene& s = *f.s;
    s.LoadAndStart();
    const int loaded = s.meter().currentAmount;
    ASSERT_GE(loaded, 500);
    // One item falls off on the road.
    Transform* falling = s.manager().allSpawnedObjectList.front().Get();
    // The item's Id is its index in the price list. The price is read before the item falls, while
    // the item is certain to be there.
    const int price = s.manager().transportableItemsMoney.at(
        static_cast<size_t>(falling->GetComponent<ItemData>()->Id));
    falling->SetPosition(falling->position() + Vec3(3.5f, 0.5f, 0));
    ASSERT_TRUE(RunUntil(s, [&] { return ItemData::lostCount == 1; }));
    const int delivered = loaded - price;
    ASSERT_EQ(s.meter().currentAmount, delivered);

    // Setting the event by hand ends the drive at once, with no road to cover first.
    s.drive()._driveEvents = DriveEvents::Finish;
    const PayoutCounter& payout = f.payout();
    const Text& earned = *payout.earned;
    std::vector<int> counted;
    std::string lastEarned, lastLost;
    bool doneBeforeShop = false;
    // Loading the shop replaces scene 0 and the counter with it, so the scene is checked before
    // each read, and the texts are copied before the frame that may load it. After the loop only
    // these copies are used, not `payout` or `earned`.
    for (int i = 0; i < 200 && s.engine->scene().buildIndex() == 0; ++i) {
        lastEarned = earned.text;
        lastLost = payout.lost->text;
        doneBeforeShop = payout.done();
        // Frames before the count begins are left out, so the first entry is the value the count
        // starts from.
        if (payout.counting() || payout.done()) counted.push_back(payout.shown());
        s.Frames(1);
    }
    ASSERT_EQ(s.engine->scene().buildIndex(), 1) << "the shop loads";
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(counted.front(), 0) << "from $0";
    for (size_t i = 1; i < counted.size(); ++i) EXPECT_GE(counted[i], counted[i - 1]);
    EXPECT_GT(counted.size(), 30u) << "counted over frames, not in one";
    EXPECT_TRUE(doneBeforeShop);
    EXPECT_EQ(lastEarned, "+$" + std::to_string(delivered)) << "the true total, on the last frame";
    EXPECT_EQ(lastLost, "LOST $" + std::to_string(price));
    // The prefs file began empty, so the banked money equals this delivery alone.
    EXPECT_EQ(Prefs::GetInt("Money", 0), delivered) << "the count shows what was banked";
}

TEST(Payout, WithNothingLostTheSumHasTheRowToItself) {
    Feel f;
    DrivingScene& s = *f.s;
    s.LoadAndStart();
    const int total = s.meter().currentAmount;
    s.drive()._driveEvents = DriveEvents::Finish;
    // Long enough for the count to finish, yet short of the shop loading, since the counter is
    // still read afterwards.
    s.Frames(80);
    const PayoutCounter& payout = f.payout();
    EXPECT_TRUE(payout.done());
    EXPECT_EQ(payout.earned->text, "+$" + std::to_string(total));
    EXPECT_TRUE(payout.lost->text.empty());
    // An anchor of 1 puts the right edge of the sum at the right edge of its parent.
    EXPECT_EQ(payout.earned->GetComponent<RectTransform>()->anchorMax.x, 1.0f);
}

}  // namespace
}  // namespace haul::feeltest
