#include "engine/audio/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/Content.h"

namespace haul {
namespace {

// The game's drawings and recipes, handed over as the program does at start-up.
class GameContentEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { UseGameContent(); }
};
const ::testing::Environment* const kGameContent =
    ::testing::AddGlobalTestEnvironment(new GameContentEnvironment);

struct Shape {
    float peak = 0;
    float rms = 0;
    float seconds = 0;
    float largestStep = 0;
};

Shape Measure(const std::vector<float>& s) {
    Shape m;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        m.peak = std::max(m.peak, std::fabs(s[i]));
        sum += static_cast<double>(s[i]) * s[i];
        if (i) m.largestStep = std::max(m.largestStep, std::fabs(s[i] - s[i - 1]));
    }
    m.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
    m.seconds = static_cast<float>(s.size()) / kAudioRate;
    return m;
}

TEST(Sounds, EveryEffectIsShortSoftAndEdgedWithSilence) {
    ASSERT_EQ(SoundNames().size(), 15u);
    for (size_t i = 0; i < SoundNames().size(); ++i) {
        AudioClip clip = SynthesizeSound(static_cast<int>(i));
        std::string name(SoundNames()[i]);
        EXPECT_EQ(clip.name, name);
        Shape m = Measure(clip.samples);
        // Modest levels: several can sound at once below the limiter's knee.
        EXPECT_GT(m.peak, 0.05f) << name;
        EXPECT_LE(m.peak, 0.45f) << name;
        EXPECT_GT(m.rms, 0.005f) << name;
        if (clip.loop) {
            EXPECT_FLOAT_EQ(m.seconds, 1.0f) << name;
            // The seam is no bigger a jump than the loop makes anywhere else.
            float seam = std::fabs(clip.samples.front() - clip.samples.back());
            EXPECT_LE(seam, m.largestStep * 1.01f) << name;
        } else {
            EXPECT_LE(m.seconds, 1.1f) << name;
            // Begins and ends at rest, so even unfaded it would not click.
            EXPECT_LT(std::fabs(clip.samples.front()), 0.01f) << name;
            EXPECT_LT(std::fabs(clip.samples.back()), 0.002f) << name;
        }
    }
}

TEST(Sounds, NamesAndDrawingAreFixed) {
    EXPECT_EQ(SoundIndex("tap"), 0);
    EXPECT_EQ(SoundIndex("wheels"), 14);
    EXPECT_EQ(SoundIndex("Tap"), -1);
    EXPECT_EQ(SoundIndex(""), -1);
    EXPECT_NE(SoundNameList().find("knock, lost, finish"), std::string::npos);
    EXPECT_THROW(SynthesizeSound(-1), std::out_of_range);
    EXPECT_THROW(SynthesizeSound(15), std::out_of_range);
    // The same sound every run (the noise comes from a fixed generator).
    EXPECT_EQ(SynthesizeSound(SoundIndex("knock")).samples,
              SynthesizeSound(SoundIndex("knock")).samples);
    EXPECT_TRUE(SynthesizeSound(SoundIndex("engine")).loop);
    EXPECT_FALSE(SynthesizeSound(SoundIndex("finish")).loop);
}

}  // namespace
}  // namespace haul
