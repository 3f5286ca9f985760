#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Replaces the program's operator new with one that counts, so a test can
// show that mixing makes no allocation.
#include "bench/AllocationCounter.h"

namespace haul {
namespace {

AudioClip Constant(float value, int samples, bool loop = false) {
    AudioClip c;
    c.name = "constant";
    c.samples.assign(static_cast<size_t>(samples), value);
    c.loop = loop;
    return c;
}

std::vector<float> Pull(Mixer& m, int n) {
    std::vector<float> out(static_cast<size_t>(n));
    m.Mix(out.data(), n);
    return out;
}

// The largest change between neighbouring samples: a click shows as a jump.
float LargestStep(const std::vector<float>& s) {
    float worst = 0;
    for (size_t i = 1; i < s.size(); ++i) worst = std::max(worst, std::fabs(s[i] - s[i - 1]));
    return worst;
}

TEST(Mixer, TwoOverlappingEffectsSumSampleBySample) {
    AudioClip a = Constant(0.2f, 4000);
    AudioClip b = Constant(0.3f, 4000);
    Mixer m;
    m.Play(a);
    std::vector<float> first = Pull(m, 1000);  // a alone
    m.Play(b, 0.5f);                           // b at half volume joins at sample 1000
    std::vector<float> rest = Pull(m, 5000);
    std::vector<float> out = first;
    out.insert(out.end(), rest.begin(), rest.end());

    const int fade = Mixer::kEdgeFade;
    for (int i = fade; i < 1000; ++i) ASSERT_FLOAT_EQ(out[i], 0.2f) << i;
    for (int i = 1000 + fade; i < 4000 - fade; ++i) ASSERT_NEAR(out[i], 0.2f + 0.15f, 1e-6f) << i;
    for (int i = 4000 + fade; i < 5000 - fade; ++i) ASSERT_NEAR(out[i], 0.15f, 1e-6f) << i;
    for (int i = 5000; i < 6000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    // Where one voice fades in or out the output moves by the fade's slope only.
    EXPECT_LE(LargestStep(out), 0.3f / fade * 1.05f);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, OverloadIsBentBelowFullScaleNotWrapped) {
    AudioClip loud = Constant(0.8f, 3000);
    Mixer m;
    m.Play(loud);
    m.Play(loud);
    m.Play(loud);  // 2.4 before the limiter
    std::vector<int16_t> pcm(3000);
    m.Mix(pcm.data(), 3000);
    int16_t peak = 0;
    for (int16_t v : pcm) {
        ASSERT_GE(v, 0);  // a wrapped sum would turn negative
        peak = std::max(peak, v);
    }
    EXPECT_GT(peak, static_cast<int16_t>(0.98f * 32767));  // loud, at most full scale
    // The middle holds steady at the bent value of the sum.
    EXPECT_EQ(pcm[1500], Mixer::ToPcm16(Mixer::Limit(2.4f)));
}

TEST(Mixer, LimiterCurve) {
    struct Case {
        float in;
        float lo, hi;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},  {0.5f, 0.5f, 0.5f},     {-0.7f, -0.7f, -0.7f}, {0.8f, 0.79f, 0.8f},
        {1.0f, 0.9f, 0.97f}, {-1.0f, -0.97f, -0.9f}, {2.0f, 0.99f, 1.0f},   {100.0f, 0.999f, 1.0f},
    };
    for (const Case& c : cases) {
        float y = Mixer::Limit(c.in);
        EXPECT_GE(y, c.lo) << c.in;
        EXPECT_LE(y, c.hi) << c.in;
    }
    // Rising everywhere and without a step at the knee.
    float previous = Mixer::Limit(-3);
    for (float x = -3; x <= 3; x += 0.001f) {
        float y = Mixer::Limit(x);
        ASSERT_GE(y, previous) << x;
        ASSERT_LE(y - previous, 0.0011f) << x;
        previous = y;
    }
}

TEST(Mixer, StartsEndsStopsAndMutesWithoutClicks) {
    AudioClip tone;
    tone.samples.resize(20000);
    for (size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] =
            0.5f * std::sin(2 * 3.14159265f * 220 * static_cast<float>(i) / kAudioRate);
    tone.samples[0] = 0.5f;      // a clip that starts at full level
    tone.samples.back() = 0.5f;  // ... and ends there
    const float smooth = 2 * 3.14159265f * 220 / kAudioRate * 0.5f * 1.2f;  // the tone's own slope
    struct Case {
        const char* what;
        int stopAt;  // -1: play to the end
        int muteAt;
    };
    const Case cases[] = {{"to the end", -1, -1}, {"stopped", 7000, -1}, {"muted", -1, 5000}};
    for (const Case& c : cases) {
        Mixer m;
        m.Play(tone);
        std::vector<float> out;
        for (int done = 0; done < 24000; done += 500) {
            if (done == c.stopAt) m.Stop(VoiceId{1});
            if (done == c.muteAt) m.SetMasterGain(0);
            std::vector<float> part = Pull(m, 500);
            out.insert(out.end(), part.begin(), part.end());
        }
        EXPECT_LT(std::fabs(out[0]), 0.5f / Mixer::kEdgeFade * 1.01f) << c.what;
        EXPECT_LE(LargestStep(out), std::max(smooth, 0.5f / Mixer::kEdgeFade * 1.1f)) << c.what;
        if (c.stopAt >= 0) {
            for (size_t i = static_cast<size_t>(c.stopAt + Mixer::kStopFade + 1); i < out.size();
                 ++i) {
                ASSERT_EQ(out[i], 0.0f) << c.what << " " << i;
            }
            EXPECT_EQ(m.activeVoices(), 0);
        }
        if (c.muteAt >= 0) {
            EXPECT_EQ(out[out.size() - 4100], 0.0f) << c.what;  // still playing, silent
        }
    }
}

TEST(Mixer, VolumeAndPitchChangesRampAndPitchSetsTheLength) {
    AudioClip one = Constant(0.4f, 10000, /*loop=*/true);
    Mixer m;
    VoiceId v = m.Play(one, 1.0f);
    Pull(m, 1000);
    m.Set(v, 0.25f, 1.0f);
    std::vector<float> out = Pull(m, 4000);
    EXPECT_GT(out[10], 0.35f);  // still near the old volume just after the change
    EXPECT_NEAR(out.back(), 0.1f, 1e-3f);
    EXPECT_LE(LargestStep(out), 0.002f);

    // A one-shot at double pitch ends after half its samples.
    AudioClip shot = Constant(0.3f, 4000);
    Mixer fast;
    fast.Play(shot, 1.0f, 2.0f);
    std::vector<float> played = Pull(fast, 4000);
    EXPECT_GT(played[1900], 0.0f);
    EXPECT_EQ(played[2001], 0.0f);
}

TEST(Mixer, BusyVoicesGiveWayOldestOneShotFirstNeverALoop) {
    AudioClip hum = Constant(0.01f, 1000, /*loop=*/true);
    AudioClip shot = Constant(0.01f, 100000);
    Mixer m;
    m.Play(hum);
    for (int i = 0; i < Mixer::kVoices + 10; ++i) m.Play(shot);
    std::vector<float> out = Pull(m, 2000);
    EXPECT_EQ(m.activeVoices(), Mixer::kVoices);
    // The loop and 23 shots sound: 24 voices of 0.01.
    EXPECT_NEAR(out[1500], 0.01f * Mixer::kVoices, 1e-5f);
    // More requests between two pulls than the ring holds are dropped, not overrun.
    for (int i = 0; i < Mixer::kQueueSize * 3; ++i) m.Play(shot);
    Pull(m, 10);
    EXPECT_EQ(m.activeVoices(), Mixer::kVoices);
}

TEST(Mixer, ADelayedVoiceStartsThatManySamplesIntoThePull) {
    AudioClip a = Constant(0.25f, 2000);
    Mixer m;
    m.Play(a, 1, 1, 1500);
    std::vector<float> first = Pull(m, 1000);
    std::vector<float> rest = Pull(m, 3000);
    for (float v : first) ASSERT_EQ(v, 0.0f);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(rest[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_GT(rest[501], 0.0f);
    EXPECT_FLOAT_EQ(rest[500 + Mixer::kEdgeFade + 10], 0.25f);
    EXPECT_EQ(rest[500 + 2000 + 1], 0.0f);
}

TEST(Mixer, ALoopPitchedPastItsOwnLengthStaysInside) {
    AudioClip tiny = Constant(0.1f, 4, /*loop=*/true);
    Mixer m;
    m.Play(tiny, 1, 9.5f);  // more than two lengths per sample
    std::vector<float> out = Pull(m, 1000);
    EXPECT_NEAR(out.back(), 0.1f, 1e-6f);
}

TEST(Mixer, StaleIdsAddressNothing) {
    AudioClip shot = Constant(0.2f, 500);
    AudioClip hum = Constant(0.2f, 500, true);
    Mixer m;
    VoiceId first = m.Play(shot);
    Pull(m, 1000);  // ended
    VoiceId second = m.Play(hum);
    EXPECT_NE(first.value, second.value);
    m.Stop(first);
    std::vector<float> out = Pull(m, 2000);
    EXPECT_NEAR(out.back(), 0.2f, 1e-6f);  // the loop plays on
}

// A value that is not a number, whatever its source, never reaches the mix:
// one NaN voice would make every sample NaN and the whole run silent.
TEST(Mixer, ValuesThatAreNotNumbersAreRefusedAndHugeOnesHeld) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    AudioClip loop = Constant(0.25f, 4000, true);
    struct Case {
        const char* name;
        float volume, pitch;
        bool plays;
    };
    const Case cases[] = {
        {"NaN volume", nan, 1, false},     {"NaN pitch", 1, nan, false},
        {"infinite pitch", 1, inf, false}, {"huge pitch", 1, 3e38f, true},
        {"huge volume", 3e38f, 1, true},   {"tiny pitch", 1, -3e38f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m;
        VoiceId other = m.Play(loop, 0.5f, 1);
        EXPECT_EQ(static_cast<bool>(m.Play(loop, c.volume, c.pitch)), c.plays);
        m.Set(other, nan, nan);  // ignored: the voice keeps what it had
        m.SetMasterGain(nan);
        for (float sample : Pull(m, 2048)) ASSERT_TRUE(std::isfinite(sample));
        const std::vector<float> later = Pull(m, 256);
        EXPECT_GT(later.back(), 0.1f) << "the mix still sounds";
    }
}

// A mixer that only advanced (no one listening) and one that mixed all
// along make the same samples from then on, to the bit: through ramps of
// volume, pitch and the master gain, a delayed start, a stop fade, a
// one-shot ending and a loop wrapping, at odd pull sizes.
TEST(Mixer, AdvancingStepsEverythingAsMixingWould) {
    AudioClip tone;
    tone.samples.resize(6000);
    for (size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = 0.4f * std::sin(static_cast<float>(i) * 0.05f);
    AudioClip hum = Constant(0.1f, 701, /*loop=*/true);
    for (int silentFor : {1, 300, 881, 5000, 13000}) {
        SCOPED_TRACE(silentFor);
        Mixer heard, unheard;
        auto script = [&](Mixer& m, int at) {
            if (at == 0) {
                m.Play(tone, 0.8f, 1.3f);
                m.Play(hum, 0.5f, 0.9f, 400);
                m.SetMasterGain(0.6f);
            }
            if (at == 2) m.Set(VoiceId{2}, 0.2f, 1.7f);
            if (at == 5) m.Play(tone, 1.0f, 0.7f, 123);
            if (at == 9) m.Stop(VoiceId{2});
        };
        std::vector<float> a(2000), b(2000);
        int pulled = 0;
        for (int step = 0; pulled < silentFor + 6000; ++step) {
            script(heard, step);
            script(unheard, step);
            const int n = 100 + (step * 37) % 800;
            heard.Mix(a.data(), n);
            if (pulled < silentFor) {
                unheard.Advance(n);
            } else {
                unheard.Mix(b.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)])
                        << "sample " << pulled + i;
            }
            ASSERT_EQ(heard.activeVoices(), unheard.activeVoices());
            pulled += n;
        }
    }
}

TEST(Mixer, MixingAllocatesNothing) {
    AudioClip shot = Constant(0.2f, 3000);
    AudioClip hum = Constant(0.1f, 700, true);
    Mixer m;
    std::vector<float> f(4096);
    std::vector<int16_t> pcm(4096);
    uint64_t before = bench::HeapAllocations();
    auto probe = std::make_unique<int>(8);  // the counter counts
    ASSERT_EQ(bench::HeapAllocations() - before, 1u);
    if (bench::kCountsMalloc) {
        void* raw = std::malloc(16);  // ... and malloc, once
        ASSERT_EQ(bench::HeapAllocations() - before, 2u);
        std::free(raw);
    }
    before = bench::HeapAllocations();
    VoiceId v = m.Play(hum);
    for (int i = 0; i < 50; ++i) {
        m.Play(shot, 0.5f, 1.0f + 0.01f * static_cast<float>(i));
        m.Set(v, 0.3f, 1.5f);
        m.Mix(f.data(), 735);
        m.Mix(pcm.data(), 1024);
    }
    m.Stop(v);
    m.Mix(f.data(), 4096);
    EXPECT_EQ(bench::HeapAllocations() - before, 0u);
}

}  // namespace
}  // namespace haul
