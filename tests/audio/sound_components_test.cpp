#include "engine/audio/SoundComponents.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/core/Collision.h"
#include "engine/core/DataError.h"
#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "engine/data/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace haul {
namespace {

using audiotest::kFrameSamples;
using audiotest::Peak;
using audiotest::SoundEngine;
using audiotest::TempDir;

// Hides its own object: a click whose binding hides the button it pressed.
class HideOnClick : public Component {
    HAUL_COMPONENT(HideOnClick)
  public:
    void Hide() { gameObject().SetActive(false); }
    static void Describe(TypeBuilder<HideOnClick>& t) { t.Method("Hide", &HideOnClick::Hide); }
};

class SoundSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ComponentRegistry::Instance().Add<HideOnClick>();
        se.LoadFixture();
        se.Frames(1);
    }
    GameObject* Find(const std::string& path) { return se.engine->scene().Find(path); }

    SoundEngine se;
};

TEST_F(SoundSceneTest, AClickPlaysItsSoundInTheFrameOfTheClick) {
    se.platform->QueueTap(5, "Play");  // down at 5, up (the click) at 6
    se.Frames(10);
    auto taps = se.CuesOf("tap");
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].frame, 6);
    EXPECT_EQ(taps[0].sample, 6 * kFrameSamples);
    // Heard there, at half volume: below the tap's own peak of about 0.27.
    int peak = Peak(se.audio->recording(), 6 * kFrameSamples, 8 * kFrameSamples);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, static_cast<int>(0.27f * 0.5f * 1.1f * 32767));
    // A press that leaves the button does not click, so no sound.
    se.platform->QueueDown(se.frame(), {250, 160});
    se.platform->QueueMove(se.frame() + 1, {900, 1500});
    se.platform->QueueUp(se.frame() + 2);
    se.Frames(4);
    EXPECT_EQ(se.CuesOf("tap").size(), 1u);
}

TEST_F(SoundSceneTest, AClickThatHidesItsButtonIsStillHeard) {
    se.platform->QueueTap(se.frame(), "Hide");
    se.Frames(3);
    EXPECT_FALSE(Find("Canvas/Hide")->activeSelf());
    EXPECT_EQ(se.CuesOf("pop").size(), 1u);
    // Switched off, the player stays quiet.
    Find("Canvas/Hide")->SetActive(true);
    Find("Canvas/Hide")->GetComponent<PlaySoundOnClick>()->SetEnabled(false);
    se.platform->QueueTap(se.frame(), "Hide");
    se.Frames(3);
    EXPECT_EQ(se.CuesOf("pop").size(), 1u);
}

TEST_F(SoundSceneTest, ClicksCloserThanTheIntervalPlayOnce) {
    se.platform->QueueTap(se.frame(), "Lever");
    se.platform->QueueTap(se.frame() + 10, "Lever");  // 0.2 s later: ignored, as the lever does
    se.platform->QueueTap(se.frame() + 40, "Lever");  // 0.8 s: heard
    se.Frames(45);
    auto gears = se.CuesOf("gear");
    ASSERT_EQ(gears.size(), 2u);
    EXPECT_EQ(gears[1].frame - gears[0].frame, 40);
}

TEST_F(SoundSceneTest, TicksClimbAsTheBarFills) {
    Image* bar = Find("Canvas/Bar")->GetComponent<Image>();
    Text* meter = Find("Canvas/Meter")->GetComponent<Text>();
    for (float fill : {0.0f, 0.5f, 1.0f}) {
        bar->SetFillAmount(fill);
        meter->SetText(std::to_string(fill));
        se.Frames(1);
    }
    auto ticks = se.CuesOf("tick");
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_FLOAT_EQ(ticks[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(ticks[1].pitch, 1.25f);
    EXPECT_FLOAT_EQ(ticks[2].pitch, 1.5f);
}

TEST_F(SoundSceneTest, AChangeToTheNamedTextPlaysAfterItsDelay) {
    Find("Hum")->SetActive(false);  // only the one sound in the measure
    Find("Ball")->SetActive(false);
    Text* price = Find("Canvas/Price")->GetComponent<Text>();
    price->SetText("$200");
    se.Frames(3);
    EXPECT_TRUE(se.CuesOf("max").empty());
    price->SetText("MAX");
    const int changed = se.frame();
    se.Frames(3);
    price->SetText("MAX");  // the same text again: no change
    se.Frames(3);
    auto max = se.CuesOf("max");
    ASSERT_EQ(max.size(), 1u);
    EXPECT_EQ(max[0].frame, changed);
    EXPECT_EQ(max[0].sample, changed * kFrameSamples + 4410);
    // Silent through the delay, heard after it.
    const std::vector<int16_t>& rec = se.audio->recording();
    EXPECT_EQ(Peak(rec, changed * kFrameSamples, changed * kFrameSamples + 4410), 0);
    EXPECT_GT(Peak(rec, changed * kFrameSamples + 4410, changed * kFrameSamples + 6000), 500);
}

TEST_F(SoundSceneTest, ContactTagsFilterBothWays) {
    GameObject* floor = Find("Floor");
    GameObject* ball = Find("Ball");
    ball->SetActive(false);  // no real landings here: the contacts are handed in
    Find("Box")->SetActive(false);
    auto* player = Find("Box")->GetComponent<PlaySoundOnContact>();
    struct Case {
        std::string tag, exceptTag;
        bool plays;
    };
    const Case cases[] = {
        {"", "", true},       {"Floor", "", true}, {"Wall", "", false},
        {"", "Floor", false}, {"", "Wall", true},
    };
    for (const Case& c : cases) {
        player->tag = c.tag;
        player->exceptTag = c.exceptTag;
        size_t before = se.CuesOf("knock").size();
        se.Frames(20);  // past minInterval
        Collision contact;
        contact.gameObject = floor;
        contact.transform = &floor->transform();
        player->OnCollisionEnter(contact);
        EXPECT_EQ(se.CuesOf("knock").size() - before, c.plays ? 1u : 0u)
            << "tag '" << c.tag << "' except '" << c.exceptTag << "'";
    }
}

TEST_F(SoundSceneTest, ShowingAnObjectPlaysButBuildingTheSceneDoesNot) {
    EXPECT_TRUE(se.CuesOf("ready").empty());
    Find("Canvas/Banner")->SetActive(true);
    se.Frames(1);
    Find("Canvas/Banner")->SetActive(false);
    se.Frames(1);
    Find("Canvas/Banner")->SetActive(true);
    se.Frames(1);
    EXPECT_EQ(se.CuesOf("ready").size(), 2u);
    // Shown twice within one frame: heard once.
    Find("Canvas/Banner")->SetActive(false);
    Find("Canvas/Banner")->SetActive(true);
    Find("Canvas/Banner")->SetActive(false);
    Find("Canvas/Banner")->SetActive(true);
    se.Frames(1);
    EXPECT_EQ(se.CuesOf("ready").size(), 3u);
}

TEST_F(SoundSceneTest, ContactsPlayOnlyWithTheTagAndNotTooOften) {
    // The ball falls 1.5 m onto the tagged floor, bounces and settles; the
    // box lands on the same floor but listens for walls only.
    se.Frames(150);
    auto lands = se.CuesOf("land");
    ASSERT_GE(lands.size(), 1u);
    for (size_t i = 1; i < lands.size(); ++i)
        EXPECT_GE(lands[i].frame - lands[i - 1].frame, 15) << "closer than minInterval";
    EXPECT_GT(lands[0].frame, 20);  // about 0.55 s of fall
    EXPECT_LT(lands[0].frame, 35);
    EXPECT_TRUE(se.CuesOf("knock").empty());
}

TEST_F(SoundSceneTest, TextChangesTickAtMostOncePerInterval) {
    Text* counter = Find("Canvas/Counter")->GetComponent<Text>();
    for (int i = 1; i <= 20; ++i) {  // a new number every frame (0.02 s) for 20 frames
        counter->SetText(std::to_string(i * 10));
        se.Frames(1);
    }
    se.Frames(5);  // unchanged: quiet
    auto ticks = se.CuesOf("tick");
    // 0.4 s of change, one tick per 0.05 s at most: one tick every third frame.
    EXPECT_GE(ticks.size(), 6u);
    EXPECT_LE(ticks.size(), 8u);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i].frame - ticks[i - 1].frame, 3);
    EXPECT_EQ(ticks.front().frame, 1);  // the first change, not the starting text
}

TEST_F(SoundSceneTest, ALoopFollowsItsLevelAndStopsWithItsObject) {
    Find("Ball")->SetActive(false);  // no landings in the measure
    SoundLoop* hum = Find("Hum")->GetComponent<SoundLoop>();
    ASSERT_TRUE(hum->playing());
    int64_t quietStart = se.audio->mixedSamples();
    se.Frames(20);
    int quiet =
        Peak(se.audio->recording(), quietStart + 5 * kFrameSamples, se.audio->mixedSamples());
    hum->level = 1;
    EXPECT_FLOAT_EQ(hum->volumeNow(), 0.5f);
    EXPECT_FLOAT_EQ(hum->pitchNow(), 1.5f);
    se.Frames(20);
    int64_t loudFrom = se.audio->mixedSamples() - 10 * kFrameSamples;
    int loud = Peak(se.audio->recording(), loudFrom, se.audio->mixedSamples());
    // 0.1 and 0.5 of the engine's 0.3 peak.
    EXPECT_NEAR(quiet, 0.1 * 0.3 * 32767, 0.1 * 0.3 * 32767 * 0.15);
    EXPECT_NEAR(loud, 0.5 * 0.3 * 32767, 0.5 * 0.3 * 32767 * 0.15);

    Find("Hum")->SetActive(false);
    EXPECT_FALSE(hum->playing());
    se.Frames(5);
    int64_t end = se.audio->mixedSamples();
    EXPECT_EQ(Peak(se.audio->recording(), end - 3 * kFrameSamples, end), 0);
    EXPECT_EQ(se.audio->mixer().activeVoices(), 0);
    Find("Hum")->SetActive(true);
    EXPECT_TRUE(hum->playing());
    se.Frames(2);
    EXPECT_EQ(se.audio->mixer().activeVoices(), 1);
}

TEST_F(SoundSceneTest, TheToggleFlipsTheKeptSettingAndShowsIt) {
    Text* label = Find("Canvas/SoundButton/Label")->GetComponent<Text>();
    Image* image = Find("Canvas/SoundButton")->GetComponent<Image>();
    EXPECT_EQ(label->text, "SOUND ON");
    se.platform->QueueTap(se.frame(), "SoundButton");
    se.Frames(3);
    EXPECT_FALSE(se.audio->soundOn());
    EXPECT_EQ(Prefs::GetInt(AudioModule::kSoundKey), 0);
    EXPECT_EQ(label->text, "SOUND OFF");
    EXPECT_NEAR(image->color.r, 0.5f, 0.01f);
    EXPECT_TRUE(se.CuesOf("tap").empty());  // turning off is silent

    // The next scene load (a restart of the screen) shows the kept setting.
    se.engine->LoadSceneNow(0);
    se.Frames(1);
    label = Find("Canvas/SoundButton/Label")->GetComponent<Text>();
    EXPECT_EQ(label->text, "SOUND OFF");

    se.platform->QueueTap(se.frame(), "SoundButton");
    se.Frames(3);
    EXPECT_TRUE(se.audio->soundOn());
    EXPECT_EQ(Prefs::GetInt(AudioModule::kSoundKey), 1);
    EXPECT_EQ(label->text, "SOUND ON");
    EXPECT_EQ(se.CuesOf("tap").size(), 1u);  // turning on says so
}

TEST(SoundData, AnUnknownSoundNameStopsLoadingWithTheFieldAndTheChoices) {
    SoundEngine se;
    try {
        se.LoadFixture(1);
        FAIL() << "loaded a scene with an unknown sound";
    } catch (const DataError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("scenes/bad_sound.json"), std::string::npos) << m;
        EXPECT_NE(m.find("Canvas/Play"), std::string::npos) << m;
        EXPECT_NE(m.find("PlaySoundOnClick.sound"), std::string::npos) << m;
        EXPECT_NE(m.find("\"klick\""), std::string::npos) << m;
        EXPECT_NE(m.find("tap, pickup"), std::string::npos) << m;
    }
}

TEST(SoundData, ComponentsWithoutTheModuleStayQuiet) {
    // An engine with no audio module (as in other folders' tests).
    Log::SetStderr(false);
    RegisterAllComponents();
    auto platform = std::make_unique<HeadlessPlatform>(100, 100);
    Engine engine(EngineOptions{.fixedDeltaTime = 0.02f}, std::move(platform));
    GameObject* o = engine.scene().CreateObject("Hum");
    SoundLoop* hum = o->AddComponent<SoundLoop>();
    hum->sound = Sound("engine");
    engine.RunFrame();
    EXPECT_FALSE(hum->playing());
    uint32_t seed = 1;
    EXPECT_FALSE(PlayShot(Sound("tap"), 1, 1, 0, seed));
}

}  // namespace
}  // namespace haul
