// The camera shake, the dust and the vibration: what they answer, that they
// leave the world as it would be without them, and the vibration setting.
#include <gtest/gtest.h>

#include <vector>

#include "FeelTestSupport.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "feel/VibrationToggle.h"
#include "game/App.h"
#include "game/CommandLine.h"
#include "game/StateHash.h"
#include "loading/ItemData.h"
#include "shop/ShopTestSupport.h"

namespace haul::feeltest {
namespace {

using shoptest::Json;

// What a run looks like frame by frame: the camera's pose as the glide and
// its parent put it, the view the screen shows, the truck and the cargo,
// and the state digest.
struct Frame {
    Vec3 cameraPosition;
    Quat cameraRotation;
    CameraView shown;
    Vec3 truck;
    std::vector<Vec3> cargo;
    std::string hash;
    int puffs = 0;
    int liveValues = 0;
};

// Loads the truck, starts the drive at full speed and knocks it back; with
// `effects` false every effect is switched off first. The same frames and
// the same input either way.
std::vector<Frame> KnockBackRun(bool effects) {
    Feel f;
    DrivingScene& s = *f.s;
    if (!effects) {
        f.shake().SetEnabled(false);
        FloatingValues::handle = nullptr;
        DustPuffs::handle = nullptr;
        f.driveFeel().GetComponent<DriveFeedback>()->SetEnabled(false);
        f.payout().SetEnabled(false);
    }
    s.LoadAndStart();
    s.drive().forceMultiply = 3.5f;
    s.Frames(10);
    s.drive().StartHitBack();
    std::vector<Frame> frames;
    for (int i = 0; i < 160; ++i) {
        s.Frames(1);
        Frame fr;
        const Camera& camera = f.camera();
        fr.cameraPosition = camera.transform().position();
        fr.cameraRotation = camera.transform().rotation();
        fr.shown = camera.shownView();
        fr.truck = s.truck();
        for (const auto& item : s.manager().allSpawnedObjectList)
            fr.cargo.push_back(item->position());
        fr.hash = StateHash(*s.engine);
        if (effects) {
            fr.puffs = f.dust().puffs();
            fr.liveValues = f.values().liveCount();
        }
        frames.push_back(fr);
    }
    EXPECT_EQ(f.driveFeel().GetComponent<DriveFeedback>()->knockBacks(), effects ? 1 : 0);
    return frames;
}

TEST(CameraShake, AKnockBackShakesOnlyThePictureAndLeavesTheCameraWhereItWouldBe) {
    const std::vector<Frame> with = KnockBackRun(true);
    const std::vector<Frame> without = KnockBackRun(false);
    ASSERT_EQ(with.size(), without.size());
    int shaken = 0;
    for (size_t i = 0; i < with.size(); ++i) {
        const Frame& a = with[i];
        const Frame& b = without[i];
        ASSERT_EQ(a.cameraPosition, b.cameraPosition) << "frame " << i;
        ASSERT_EQ(a.cameraRotation, b.cameraRotation) << "frame " << i;
        ASSERT_EQ(a.truck, b.truck) << "frame " << i;
        ASSERT_EQ(a.cargo, b.cargo) << "frame " << i;
        ASSERT_EQ(a.hash, b.hash) << "the digest does not see the effects, frame " << i;
        EXPECT_EQ(b.shown.position, b.cameraPosition);
        if (a.shown.position != a.cameraPosition || a.shown.rotation != a.cameraRotation) ++shaken;
    }
    EXPECT_GT(shaken, 10) << "the picture shook for a while";
    EXPECT_LT(shaken, 80) << "and settled within about a second";
    const Frame& last = with.back();
    EXPECT_EQ(last.shown.position, last.cameraPosition) << "exactly the camera's own view again";
    EXPECT_EQ(last.shown.rotation, last.cameraRotation);
    // The first shaken frame moves the picture by a few centimetres, not metres.
    const float moved = glm::distance(with.front().shown.position, with.front().cameraPosition);
    EXPECT_GT(moved, 0.01f);
    EXPECT_LT(moved, 0.5f);
}

TEST(CameraShake, TheSameInputShakesPuffsAndShowsValuesAlikeFrameForFrame) {
    // What a replay of a recording relies on: the effects follow the frames
    // and the input only.
    const std::vector<Frame> first = KnockBackRun(true);
    const std::vector<Frame> second = KnockBackRun(true);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i].shown.position, second[i].shown.position) << "frame " << i;
        ASSERT_EQ(first[i].shown.rotation, second[i].shown.rotation) << "frame " << i;
        ASSERT_EQ(first[i].puffs, second[i].puffs) << "frame " << i;
        ASSERT_EQ(first[i].liveValues, second[i].liveValues) << "frame " << i;
    }
    EXPECT_GT(first.back().puffs, 0);
}

TEST(CameraShake, AHardLandingShakesASoftOneDoesNot) {
    Feel f;
    DrivingScene& s = *f.s;
    GameObject* item = s.PlaceOnBed(0);
    s.Frames(100);
    ASSERT_EQ(f.shake().strength(), 0.0f);
    // Settled on the bed: a nudge down is no landing.
    item->GetComponent<Rigidbody>()->SetVelocity({0, -1, 0});
    s.Frames(5);
    EXPECT_EQ(f.shake().strength(), 0.0f);
    // Thrown down from above: it is.
    const int puffs = f.dust().puffs();
    item->transform().SetPosition(item->transform().position() + Vec3(0, 2.5f, 0));
    item->GetComponent<Rigidbody>()->SetVelocity({0, -10, 0});
    float peak = 0;
    for (int i = 0; i < 20; ++i) {
        s.Frames(1);
        peak = std::max(peak, f.shake().strength());
    }
    EXPECT_GT(peak, 0.2f);
    EXPECT_EQ(f.dust().puffs(), puffs + 1) << "a puff where it lands";
}

TEST(CameraShake, HoldsWhileTheAppIsPausedAndThenDiesAway) {
    Feel f;
    DrivingScene& s = *f.s;
    f.shake().Kick(1);
    s.Frames(5);
    const float strength = f.shake().strength();
    const Vec3 offset = f.camera().shakeOffset();
    s.platform->QueuePause(s.frame(), true);
    s.Frames(100);
    EXPECT_EQ(f.shake().strength(), strength);
    EXPECT_EQ(f.camera().shakeOffset(), offset);
    s.platform->QueuePause(s.frame(), false);
    s.Frames(100);
    EXPECT_EQ(f.shake().strength(), 0.0f);
    EXPECT_EQ(f.camera().shakeOffset(), Vec3(0));
}

TEST(Dust, AKnockBackPuffsAtEveryWheelAndAHardTurnAtTheRearOnes) {
    Feel f;
    DrivingScene& s = *f.s;
    s.LoadAndStart();
    // The lever and the swipe let go: the test holds the controls.
    s.lever().SetEnabled(false);
    s.swipe().SetEnabled(false);
    s.drive().forceMultiply = 3.5f;
    const int before = f.dust().puffs();
    for (int i = 0; i < 30; ++i) {
        s.drive().IncreaseOrDecreaseGearSpeed(true, 1.0f);  // a gentle curve
        s.Frames(1);
    }
    EXPECT_EQ(f.dust().puffs(), before) << "no dust in a gentle curve";
    for (int i = 0; i < 30; ++i) {
        s.drive().IncreaseOrDecreaseGearSpeed(true, 9.0f);  // 31.5 degrees a second
        s.Frames(1);
    }
    const int turning = f.dust().puffs() - before;
    EXPECT_GE(turning, 2 * 3) << "two rear wheels, a puff every 0.14 s";
    EXPECT_LE(turning, 2 * 5);
    EXPECT_EQ(turning % 2, 0);
    const int beforeKnock = f.dust().puffs();
    s.drive().StartHitBack();
    s.Frames(1);
    EXPECT_EQ(f.dust().puffs(), beforeKnock + 4);
    int playing = 0;
    for (const auto& system : f.dust().systems()) playing += system->isPlaying() ? 1 : 0;
    EXPECT_GE(playing, 4);
}

TEST(Dust, PuffsHoldStillWhileTheAppIsPaused) {
    Feel f;
    DrivingScene& s = *f.s;
    f.dust().Puff({0, 1, 0});
    s.Frames(3);
    const ParticleSystem& system = *f.dust().systems().front();
    ASSERT_TRUE(system.isPlaying());
    const float age = system.burst().particles().front().age;
    s.platform->QueuePause(s.frame(), true);
    s.Frames(100);
    EXPECT_EQ(system.burst().particles().front().age, age);
    s.platform->QueuePause(s.frame(), false);
    s.Frames(100);
    EXPECT_FALSE(system.isPlaying());
}

// The knock-back, the lost item and the purchase buzz, through the
// platform; with the setting off, nothing reaches it.
TEST(Vibration, BuzzesOnAKnockBackAndALostItemUnlessTheSettingIsOff) {
    for (const char* prefs : {"", "{\"Vibration\": 0}"}) {
        Feel f(7, prefs);
        const bool on = *prefs == 0;
        DrivingScene& s = *f.s;
        s.LoadAndStart();
        EXPECT_EQ(f.buzzes(), 0) << "loading without losses buzzes nothing";
        s.drive().forceMultiply = 3.5f;
        s.drive().StartHitBack();
        s.Frames(1);
        EXPECT_EQ(f.buzzes(), on ? 1 : 0);
        if (on) {
            EXPECT_EQ(s.platform->lastVibration().seconds, Vibration::kKnockBack.seconds);
        }
        // One item thrown clear for certain: it comes down on the road beside the truck.
        Transform& thrown = *s.manager().allSpawnedObjectList.front();
        thrown.SetParent(nullptr);
        thrown.SetPosition(s.truck() + Vec3{5, 1.5f, 0});
        s.Frames(150);  // the thrown cargo comes down, some of it on the ground
        EXPECT_GE(ItemData::lostCount, 1) << "the run is meant to lose an item";
        EXPECT_EQ(f.buzzes(), on ? 1 + ItemData::lostCount : 0) << prefs;
    }
}

TEST(Vibration, BuzzesOnAPurchaseUnlessTheSettingIsOff) {
    for (bool on : {true, false}) {
        shoptest::ShopScene shop;
        shop.StorePrefs(on ? Json{{"Money", 900}} : Json{{"Money", 900}, {"Vibration", 0}});
        shop.Open();
        shop.Frames(2);
        EXPECT_EQ(shop.platform->vibrations(), 0);
        shop.TapUpgrade();
        shop.Frames(1);
        ASSERT_EQ(shop.shop().upgradesBought(), 1);
        EXPECT_EQ(shop.platform->vibrations(), on ? 1 : 0);
        EXPECT_EQ(shop.platform->lastVibration().seconds,
                  on ? Vibration::kPurchase.seconds : HapticPulse{}.seconds);
    }
}

TEST(Vibration, TheSwitchIsKeptInThePreferencesAndReadAgainAfterARestart) {
    shoptest::ShopScene first;
    first.Open();
    const Text& label =
        *first.engine->scene().Find("VibrationButton")->GetComponentInChildren<Text>();
    EXPECT_EQ(label.text, "VIBRATION ON");
    first.Tap("VibrationButton");
    EXPECT_EQ(label.text, "VIBRATION OFF");
    EXPECT_EQ(first.platform->vibrations(), 0) << "turned off: no buzz";
    first.Tap("VibrationButton");
    EXPECT_EQ(label.text, "VIBRATION ON");
    EXPECT_EQ(first.platform->vibrations(), 1) << "turned on: a buzz to feel it";
    first.Tap("VibrationButton");

    // A new start reads the file afresh.
    shoptest::ShopScene second;
    second.StorePrefs(Json::parse(testrun::ReadFile(first.prefsPath())));
    second.Open();
    EXPECT_EQ(Prefs::GetInt("Vibration", 1), 0);
    EXPECT_EQ(second.engine->scene().Find("VibrationButton")->GetComponentInChildren<Text>()->text,
              "VIBRATION OFF");
    EXPECT_EQ(Prefs::GetInt("Sound", 1), 1) << "the sound setting is its own";
}

TEST(Vibration, NoVibrateStopsEveryBuzzAndLeavesTheSettingAlone) {
    for (bool flag : {false, true}) {
        TempDir dir;
        dir.Write("prefs.json", "{\"Vibration\": 1}");
        std::vector<std::string> args = {"--headless",      "--frames",       "2",
                                         "--assets",        HAUL_TEST_ASSETS, "--prefs",
                                         dir / "prefs.json"};
        if (flag) args.push_back("--no-vibrate");
        CommandLineError error;
        auto cl = ParseCommandLine(args, error);
        ASSERT_TRUE(cl) << error.message;
        EXPECT_EQ(cl->noVibrate, flag);
        App app(*cl);
        ASSERT_FALSE(app.Init());
        auto* platform = dynamic_cast<HeadlessPlatform*>(&app.engine()->platform());
        ASSERT_NE(platform, nullptr);
        Vibration::Buzz(Vibration::kLost);
        EXPECT_EQ(platform->vibrations(), flag ? 0 : 1);
        EXPECT_TRUE(Vibration::On());
        while (app.Frame()) {
        }
        EXPECT_EQ(app.Shutdown(), 0);
    }
}

}  // namespace
}  // namespace haul::feeltest
